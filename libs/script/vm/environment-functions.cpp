// The core function set. ORDER: the rows keep the order in which the
// language's library lists its functions; getAllFunctions and lookups of a
// name present twice depend on it.
#include "environment-tables.h"
#include "class-bytestream.h"
#include "class-table.h"
#include "native-codecs.h"
#include "native-core.h"
#include "native-functions.h"
#include "native-json.h"
#include "native-math.h"
#include "native-netclasses.h"
#include "native-time.h"
#include "string-methods.h"

// Supplies the base set of script-callable functions as one constant table that pairs each name
// with its native handler, its argument count and a flag. The OVSL_Environment constructor hands
// the table and its row count to registerFunctionSet, which makes it the oldest set of that
// environment. findFunction then walks the rows from the top and returns a pointer to the matching
// one, so the table itself serves lookups and is not a template that gets copied. Sets registered
// later are searched first and can therefore replace a name found here.
#define ANY OVSL_ANY_ARGUMENT_COUNT

// Some handlers serve two rows: F_range backs both "__new@Range" and "range", F_format both
// "format" and "FormatNumber", F_time both "time" and "GetCurrentTime". A change to such a handler
// shows under both names, yet the rows may differ in their flag, as the two of F_format do. The
// extern declaration in environment-tables.h gives this const array external linkage, so that
// header has to stay included.
const OVSL_ExtFunction g_ovslCoreFunctions[] = {
   {"__invoke", F_invoke, ANY, false},
   {"__new@ByteStream", F_new_ByteStream, 0, false},
   {"__new@DateTime", F_new_DateTime, ANY, false},
   {"__new@GeoLocation", F_new_GeoLocation, ANY, false},
   {"__new@InetAddress", F_new_InetAddress, ANY, false},
   {"__new@JsonArray", F_new_JsonArray, ANY, false},
   {"__new@JsonObject", F_new_JsonObject, ANY, false},
   {"__new@MacAddress", F_new_MacAddress, ANY, false},
   {"__new@Range", F_range, ANY, false},
   {"__new@Table", F_new_Table, 0, false},
   {"_exit", F_exit, ANY, false},
   {"abs", M_Abs, 1, true},
   {"assert", F_assert, ANY, false},
   {"ceil", M_Ceil, 1, true},
   {"chr", F_chr, 1, false},
   {"classof", F_classof, 1, false},
   {"cos", M_Cos, 1, true},
   {"d2x", F_d2x, ANY, false},
   {"floor", M_Floor, 1, true},
   {"format", F_format, ANY, true},
   {"gmtime", F_gmtime, ANY, true},
   {"index", F_index, ANY, true},
   {"inList", F_inList, 3, true},
   {"left", F_left, ANY, true},
   {"length", F_length, 1, true},
   {"localtime", F_localtime, ANY, true},
   {"lower", F_lower, 1, true},
   {"ltrim", F_ltrim, 1, true},
   {"max", M_Max, ANY, true},
   {"min", M_Min, ANY, true},
   {"mktime", F_mktime, 1, true},
   {"ord", F_ord, 1, false},
   {"pow", M_Pow, 2, true},
   {"print", F_print, ANY, false},
   {"println", F_println, ANY, false},
   {"random", M_Random, 2, true},
   {"range", F_range, ANY, false},
   {"replace", F_replace, 3, true},
   {"right", F_right, ANY, true},
   {"rindex", F_rindex, ANY, true},
   {"round", M_Round, ANY, true},
   {"rtrim", F_rtrim, 1, true},
   {"sin", M_Sin, 1, true},
   {"sleep", F_sleep, 1, false},
   {"sqrt", M_Sqrt, 1, true},
   {"strftime", F_strftime, ANY, true},
   {"substr", F_substr, ANY, true},
   {"tan", M_Tan, 1, true},
   {"time", F_time, 0, false},
   {"trace", F_trace, 2, false},
   {"trim", F_trim, 1, true},
   {"typeof", F_typeof, 1, false},
   {"upper", F_upper, 1, true},
   {"x2d", F_x2d, 1, false},
   {"AddrInRange", F_AddrInRange, 3, true},
   {"AddrInSubnet", F_AddrInSubnet, 3, true},
   {"ArrayToString", F_ArrayToString, 2, true},
   {"Base64Decode", F_Base64Decode, ANY, true},
   {"Base64Encode", F_Base64Encode, ANY, true},
   {"FormatMetricPrefix", F_FormatMetricPrefix, ANY, false},
   {"FormatNumber", F_format, ANY, false},
   {"GetCurrentTime", F_time, 0, false},
   {"GetCurrentTimeMs", F_GetCurrentTimeMs, 0, false},
   {"GetMonotonicClockTime", F_GetMonotonicClockTime, 0, false},
   {"GetThreadPoolNames", F_GetThreadPoolNames, 0, false},
   {"JsonParse", F_JsonParse, ANY, false},
   {"LevenshteinDistance", F_LevenshteinDistance, ANY, false},
   {"ReadPersistentStorage", F_ReadPersistentStorage, 1, false},
   {"SecondsToUptime", F_SecondsToUptime, 1, false},
   {"SimilarityScore", F_SimilarityScore, ANY, false},
   {"SplitString", F_SplitString, 2, true},
   {"WritePersistentStorage", F_WritePersistentStorage, 2, false},
};

// Has to stand in this file, because the header declares the array without a size and sizeof needs
// the complete type. A row added above is counted without further change.
const uint64_t g_ovslCoreFunctionCount = sizeof(g_ovslCoreFunctions) / sizeof(g_ovslCoreFunctions[0]);
