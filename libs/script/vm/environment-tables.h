// The static record tables behind the base environment. Each name appears
// once, here; the native implementations are entered as the handlers of
// these same rows (a row still without one has a null handler).
//
// The names are filled in by the library's static initialisation: code of
// this library must not build an environment from a static initialiser.
#pragma once

#include <ovsl-environment.h>

// Core function set, in registration order.
extern const OVSL_ExtFunction g_ovslCoreFunctions[];
extern const uint64_t g_ovslCoreFunctionCount;

// Base64, Crypto, Math and Net.
extern const OVSL_ExtModule g_ovslNativeModules[];
extern const uint64_t g_ovslNativeModuleCount;

// The single module IO, registered only on the embedder's request.
extern const OVSL_ExtModule g_ovslIOModule[];
extern const uint64_t g_ovslIOModuleCount;

// "max" and "min".
extern const OVSL_ExtSelector g_ovslBuiltinSelectors[];
extern const uint64_t g_ovslBuiltinSelectorCount;
