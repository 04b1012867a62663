// The number of client sessions, which stays zero until logins exist.
#include "ovcore-sessions-count.h"

int GetSessionCount(bool, bool, ClientTypeFilter, const wchar_t *)
{
   return 0;
}
