#include "binding/export.hpp"

// binding/abi_version.ts holds the number; the build defines it here.
#ifndef ONDALEUM_ABI_VERSION
#error "ONDALEUM_ABI_VERSION comes from binding/abi_version.ts through binding/CMakeLists.txt"
#endif

// Lets the loader check that the page and the module were built together.
ONDALEUM_EXPORT int ondaleum_abi_version() { return ONDALEUM_ABI_VERSION; }
