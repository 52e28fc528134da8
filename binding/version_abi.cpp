#include "binding/export.hpp"

// Lets the loader check that the page and the module were built together.
// Raise it with every change of an exported function's meaning, and the
// page's ABI_VERSION (binding/loader.ts) with it.
ONDALEUM_EXPORT int ondaleum_abi_version() { return 4; }
