// The names of object statuses, in capitals or capitalised.
#include "ovcore-objects-status.h"

static const wchar_t *s_statusTextUpper[] = {L"NORMAL",    L"WARNING",   L"MINOR",    L"MAJOR",  L"CRITICAL",
                                              L"UNKNOWN",   L"UNMANAGED", L"DISABLED", L"TESTING"};
static const wchar_t *s_statusTextCapitalised[] = {L"Normal",    L"Warning",   L"Minor",    L"Major",  L"Critical",
                                                    L"Unknown",   L"Unmanaged", L"Disabled", L"Testing"};
static_assert(sizeof(s_statusTextUpper) / sizeof(s_statusTextUpper[0]) == STATUS_TESTING + 1, "one text per status");

const wchar_t *GetStatusAsText(int status, bool upperCase)
{
   if (status < STATUS_NORMAL || status > STATUS_TESTING)
      status = STATUS_UNKNOWN;
   return upperCase ? s_statusTextUpper[status] : s_statusTextCapitalised[status];
}
