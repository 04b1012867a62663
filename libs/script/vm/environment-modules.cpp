// The native modules of the language's library and the file module IO.
// ORDER: functions within a module keep the library's listing order.
#include "environment-tables.h"
#include "native-codecs.h"
#include "native-io.h"
#include "native-math.h"

// Groups native functions into named modules that a script can import. Each module has its own
// function table, and a module row ties that table to a name and a count. The four modules in
// g_ovslNativeModules are registered by the environment's constructor, while IO sits in a separate
// array that only registerIOFunctions adds.
#define ANY OVSL_ANY_ARGUMENT_COUNT
// The table argument must be the array itself: with a pointer, sizeof would measure the pointer
// and give a wrong count. For s_cryptoFunctions it yields 3.
#define MODULE(name, table) {name, static_cast<int32_t>(sizeof(table) / sizeof(table[0])), table}

// These handlers also back Base64Decode and Base64Encode in the core set, where the rows carry the
// flag as true.
static const OVSL_ExtFunction s_base64Functions[] = {
   {"Decode", F_Base64Decode, ANY, false},
   {"Encode", F_Base64Encode, ANY, false},
};

static const OVSL_ExtFunction s_cryptoFunctions[] = {
   {"MD5", M_Crypto_MD5, 1, false},
   {"SHA1", M_Crypto_SHA1, 1, false},
   {"SHA256", M_Crypto_SHA256, 1, false},
};

// Names carry no module prefix here; AddName joins the two parts when functions are listed. Many
// handlers are shared with lower-case core functions, such as M_Abs with "abs".
static const OVSL_ExtFunction s_mathFunctions[] = {
   {"Abs", M_Abs, 1, false},
   {"Acos", M_Acos, 1, false},
   {"Asin", M_Asin, 1, false},
   {"Atan", M_Atan, 1, false},
   {"Atan2", M_Atan2, 2, false},
   {"Atanh", M_Atanh, 1, false},
   {"Average", M_Average, ANY, false},
   {"Ceil", M_Ceil, 1, false},
   {"Cos", M_Cos, 1, false},
   {"Cosh", M_Cosh, 1, false},
   {"Exp", M_Exp, 1, false},
   {"Floor", M_Floor, 1, false},
   {"Log", M_Log, 1, false},
   {"Log10", M_Log10, 1, false},
   {"Max", M_Max, ANY, false},
   {"MeanAbsoluteDeviation", M_MeanAbsoluteDeviation, ANY, false},
   {"Min", M_Min, ANY, false},
   {"Pow", M_Pow, 2, false},
   {"Pow10", M_Pow10, 1, false},
   {"Random", M_Random, 2, false},
   {"Round", M_Round, ANY, false},
   {"Sin", M_Sin, 1, false},
   {"Sinh", M_Sinh, 1, false},
   {"StandardDeviation", M_StandardDeviation, ANY, false},
   {"Sqrt", M_Sqrt, 1, false},
   {"Sum", M_Sum, ANY, false},
   {"Tan", M_Tan, 1, false},
   {"Tanh", M_Tanh, 1, false},
   {"Weierstrass", M_Weierstrass, 3, false},
};

static const OVSL_ExtFunction s_netFunctions[] = {
   {"GetLocalHostName", M_Net_GetLocalHostName, ANY, false},
   {"ResolveAddress", M_Net_ResolveAddress, 1, false},
   {"ResolveHostname", M_Net_ResolveHostname, ANY, false},
};

// The rows point into the tables above, whose static storage keeps those pointers valid for the
// whole run.
const OVSL_ExtModule g_ovslNativeModules[] = {
   MODULE("Base64", s_base64Functions),
   MODULE("Crypto", s_cryptoFunctions),
   MODULE("Math", s_mathFunctions),
   MODULE("Net", s_netFunctions),
};

const uint64_t g_ovslNativeModuleCount = sizeof(g_ovslNativeModules) / sizeof(g_ovslNativeModules[0]);

static const OVSL_ExtFunction s_ioFunctions[] = {
   {"CopyFile", M_IO_CopyFile, 2, false},
   {"CreateDirectory", M_IO_CreateDirectory, 1, false},
   {"DeleteFile", M_IO_DeleteFile, 1, false},
   {"FileAccess", M_IO_FileAccess, 2, false},
   {"OpenFile", M_IO_OpenFile, ANY, false},
   {"RemoveDirectory", M_IO_RemoveDirectory, 1, false},
   {"RenameFile", M_IO_RenameFile, 2, false},
};

// An array of one, since registerModuleSet takes a table and a count.
const OVSL_ExtModule g_ovslIOModule[] = {
   MODULE("IO", s_ioFunctions),
};

const uint64_t g_ovslIOModuleCount = sizeof(g_ovslIOModule) / sizeof(g_ovslIOModule[0]);
