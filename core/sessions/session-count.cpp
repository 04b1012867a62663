// The number of registered client sessions that pass the caller's filters.
#include "ovcore-sessions-count.h"

#include "session-registry.h"

#include <cwchar>

// Filters the sessions that ForEachRegisteredSession hands over pinned, after the registry's lock,
// so sessions that are closing but still registered count as well.
static bool SessionMatches(const ClientSession &session, bool includeSystemUser, bool includeUnauthenticated, ClientTypeFilter clientType,
                           const wchar_t *loginName)
{
   // Each test passes when its filter is off: a true flag, CLIENT_TYPE_ANY or a null name. Names
   // must match exactly, case included.
   return (includeSystemUser || (session.getUserId() != 0)) && (includeUnauthenticated || session.isAuthenticated()) &&
          ((clientType == CLIENT_TYPE_ANY) || (session.getClientType() == static_cast<uint32_t>(clientType))) &&
          ((loginName == nullptr) || (wcscmp(session.getLoginName(), loginName) == 0));
}

int GetSessionCount(bool includeSystemUser, bool includeUnauthenticated, ClientTypeFilter clientType, const wchar_t *loginName)
{
   int count = 0;
   ForEachRegisteredSession(
       [&](ClientSession *session)
       {
          if (SessionMatches(*session, includeSystemUser, includeUnauthenticated, clientType, loginName))
             count++;
       });
   return count;
}
