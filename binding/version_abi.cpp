#include "binding/export.hpp"

// Lets the loader check that the page and the module were built together.
ONDALEUM_EXPORT int ondaleum_abi_version() { return 1; }
