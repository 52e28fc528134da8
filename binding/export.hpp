#pragma once
// Marks a function as part of core.wasm's flat C ABI. Natively it is an
// ordinary extern "C" function, so the same file also links into tests.
#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#define ONDALEUM_EXPORT extern "C" EMSCRIPTEN_KEEPALIVE __attribute__((used))
#else
#define ONDALEUM_EXPORT extern "C" __attribute__((used, visibility("default")))
#endif
