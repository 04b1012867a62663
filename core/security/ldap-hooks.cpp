// What the directory synchronisation and the user database ask of higher subsystems, which set
// it when the library loads: the SYS_LDAP_SYNC_ERROR event, the refresh of the client sessions'
// rights and the library hook script. Until one is set, its part is passed over.
#include "ovcore-objects.h"
#include "ovcore-security-ldap.h"

#include <ovlog.h>
#include <ovthreadpool.h>

#include <atomic>

namespace
{
std::atomic<LDAPSyncErrorPoster> s_errorPoster{nullptr};
std::atomic<SessionRightsUpdater> s_rightsUpdater{nullptr};
} // namespace

void SetLDAPSyncErrorPoster(LDAPSyncErrorPoster poster)
{
   s_errorPoster = poster;
}

void PostLDAPSyncError(uint32_t id, const uuid &guid, const wchar_t *dn, const wchar_t *name, const wchar_t *description)
{
   LDAPSyncErrorPoster poster = s_errorPoster;
   if (poster != nullptr)
      poster(id, guid, (dn != nullptr) ? dn : L"", (name != nullptr) ? name : L"", description);
}

void SetSessionRightsUpdater(SessionRightsUpdater updater)
{
   s_rightsUpdater = updater;
}

void UpdateAccessRightsOfAllSessions()
{
   ClearAllObjectsInheritedAccessCache();
   SessionRightsUpdater updater = s_rightsUpdater;
   if (updater != nullptr)
      updater();
}
