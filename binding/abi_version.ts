// The version of core.wasm's exported functions' meanings. The page is
// bundled with this number and the build compiles the same line into the
// module (binding/CMakeLists.txt reads it), so a page and a module of
// different builds refuse each other. Raise it with every change of an
// exported function's meaning.
export const ABI_VERSION = 6;
