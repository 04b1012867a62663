// The names of data collection error codes, as logs and messages show them.
#include "ovcore-datacoll-error.h"

const wchar_t *GetDataCollectionErrorName(int code)
{
   static const wchar_t *const names[] = {L"SUCCESS",          L"COMM_ERROR",       L"NOT_SUPPORTED", L"IGNORE",
                                          L"NO_SUCH_INSTANCE", L"COLLECTION_ERROR", L"ACCESS_DENIED", L"INVALID_DATA"};
   return ((code >= DCE_SUCCESS) && (code <= DCE_INVALID_DATA)) ? names[code] : L"UNKNOWN";
}
