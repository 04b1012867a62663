// The native modules of the language's library and the file module IO.
// ORDER: functions within a module keep the library's listing order.
#include "environment-tables.h"
#include "native-codecs.h"

// Builds constant tables that tie script-visible function names to native handlers, grouped into
// modules. Each function table is wrapped by MODULE into a record holding its name, entry count
// and address, and those records form two exported arrays, each with its own count. The records
// point at the function tables instead of copying them, so both need static storage for as long as
// an environment links them.
#define ANY OVSL_ANY_ARGUMENT_COUNT
// The count comes from sizeof, so the argument must be the array itself: a pointer would give a
// wrong number. s_cryptoFunctions with three entries yields a functionCount of 3.
#define MODULE(name, table) {name, static_cast<int32_t>(sizeof(table) / sizeof(table[0])), table}

// With ANY the declared count restricts nothing, so the handler has to check argc itself.
static const OVSL_ExtFunction s_base64Functions[] = {
   {"Decode", F_Base64Decode, ANY, false},
   {"Encode", F_Base64Encode, ANY, false},
};

static const OVSL_ExtFunction s_cryptoFunctions[] = {
   {"MD5", M_Crypto_MD5, 1, false},
   {"SHA1", M_Crypto_SHA1, 1, false},
   {"SHA256", M_Crypto_SHA256, 1, false},
};

static const OVSL_ExtFunction s_mathFunctions[] = {
   {"Abs", nullptr, 1, false},
   {"Acos", nullptr, 1, false},
   {"Asin", nullptr, 1, false},
   {"Atan", nullptr, 1, false},
   {"Atan2", nullptr, 2, false},
   {"Atanh", nullptr, 1, false},
   {"Average", nullptr, ANY, false},
   {"Ceil", nullptr, 1, false},
   {"Cos", nullptr, 1, false},
   {"Cosh", nullptr, 1, false},
   {"Exp", nullptr, 1, false},
   {"Floor", nullptr, 1, false},
   {"Log", nullptr, 1, false},
   {"Log10", nullptr, 1, false},
   {"Max", nullptr, ANY, false},
   {"MeanAbsoluteDeviation", nullptr, ANY, false},
   {"Min", nullptr, ANY, false},
   {"Pow", nullptr, 2, false},
   {"Pow10", nullptr, 1, false},
   {"Random", nullptr, 2, false},
   {"Round", nullptr, ANY, false},
   {"Sin", nullptr, 1, false},
   {"Sinh", nullptr, 1, false},
   {"StandardDeviation", nullptr, ANY, false},
   {"Sqrt", nullptr, 1, false},
   {"Sum", nullptr, ANY, false},
   {"Tan", nullptr, 1, false},
   {"Tanh", nullptr, 1, false},
   {"Weierstrass", nullptr, 3, false},
};

static const OVSL_ExtFunction s_netFunctions[] = {
   {"GetLocalHostName", M_Net_GetLocalHostName, ANY, false},
   {"ResolveAddress", M_Net_ResolveAddress, 1, false},
   {"ResolveHostname", M_Net_ResolveHostname, ANY, false},
};

const OVSL_ExtModule g_ovslNativeModules[] = {
   MODULE("Base64", s_base64Functions),
   MODULE("Crypto", s_cryptoFunctions),
   MODULE("Math", s_mathFunctions),
   MODULE("Net", s_netFunctions),
};

// Derived from the array, so a module added above is counted without a change here; four entries
// give 4.
const uint64_t g_ovslNativeModuleCount = sizeof(g_ovslNativeModules) / sizeof(g_ovslNativeModules[0]);

static const OVSL_ExtFunction s_ioFunctions[] = {
   {"CopyFile", nullptr, 2, false},
   {"CreateDirectory", nullptr, 1, false},
   {"DeleteFile", nullptr, 1, false},
   {"FileAccess", nullptr, 2, false},
   {"OpenFile", nullptr, ANY, false},
   {"RemoveDirectory", nullptr, 1, false},
   {"RenameFile", nullptr, 2, false},
};

// Kept out of g_ovslNativeModules so that file access is registered only when an embedder asks for
// it.
const OVSL_ExtModule g_ovslIOModule[] = {
   MODULE("IO", s_ioFunctions),
};

const uint64_t g_ovslIOModuleCount = sizeof(g_ovslIOModule) / sizeof(g_ovslIOModule[0]);
