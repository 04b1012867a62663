// Names of the data types of collected values, in code order.
#include "ovsrv-dci-types.h"

const CodeLookupElement g_dciDataTypeNames[] = {
   {0, L"int32"}, {1, L"uint32"}, {2, L"int64"}, {3, L"uint64"}, {4, L"string"}, {5, L"float"}, {6, L"null"},
   {7, L"counter32"}, {8, L"counter64"}, {0, nullptr}};
