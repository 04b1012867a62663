// The system rights of logged-in client sessions kept in step with the user
// database: after a change of rights, memberships or groups, each session
// whose user's rights changed takes the new ones and tells its client,
// registered with the user database when the library loads. The sessions
// are visited pinned, after the registry's lock, and the rights are read
// between the two visits, so that no user database lock is taken inside a
// session's callback; the log follows the second visit.
#include "ovcore-security-ldap.h"
#include "ovcore-security-users.h"
#include "ovcore-sessions.h"

#include <ovlog.h>

#include <cinttypes>
#include <unordered_map>
#include <vector>

namespace
{
struct RightsChange
{
   session_id_t session;
   uint64_t previous;
   uint64_t rights;
};

std::unordered_map<uint32_t, uint64_t> RightsOfLoggedInUsers()
{
   std::vector<uint32_t> users;
   EnumerateClientSessions(
       [&users](ClientSession *session)
       {
          if (session->isAuthenticated())
             users.push_back(session->getUserId());
       });
   std::unordered_map<uint32_t, uint64_t> rights;
   for (uint32_t user : users)
      rights.try_emplace(user, GetEffectiveSystemRights(user));
   return rights;
}

// A session that logged in meanwhile read its rights at its login.
std::vector<RightsChange> PostChangedRights(const std::unordered_map<uint32_t, uint64_t> &rights)
{
   std::vector<RightsChange> changes;
   EnumerateClientSessions(
       [&rights, &changes](ClientSession *session)
       {
          auto entry = rights.find(session->getUserId());
          if (!session->isAuthenticated() || entry == rights.end())
             return;
          uint64_t previous = session->getSystemAccessRights();
          if (session->takeSystemAccessRights(entry->second))
             changes.push_back({session->getId(), previous, entry->second});
       });
   return changes;
}

void UpdateRightsOfAllSessions()
{
   for (const RightsChange &change : PostChangedRights(RightsOfLoggedInUsers()))
      ovlog_debug_tag(CLIENT_SESSION_DEBUG_TAG, 3, L"[%d] System access rights updated (%016" PRIX64 L" -> %016" PRIX64 L")",
                      change.session, change.previous, change.rights);
}

const bool s_updaterSet = (SetSessionRightsUpdater(UpdateRightsOfAllSessions), true);
} // namespace
