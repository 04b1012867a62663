// The user database's LDAP indexes: objects from a directory by DN (users and groups together)
// and, per kind, by the directory's unique id. Only objects flagged as LDAP objects are in them,
// so a detached object is no longer found by the synchronisation. Keys are compared exactly.
#include "ovcore-security-userdb-objects.h"
#include "userdb-internal.h"

#include <unordered_map>

namespace
{
std::unordered_map<std::wstring, UserDatabaseObject *> s_objectsByDn;
std::unordered_map<std::wstring, UserDatabaseObject *> s_usersByLdapId;
std::unordered_map<std::wstring, UserDatabaseObject *> s_groupsByLdapId;

std::unordered_map<std::wstring, UserDatabaseObject *> &LdapIdIndex(bool group)
{
   return group ? s_groupsByLdapId : s_usersByLdapId;
}

UserDatabaseObject *Find(const std::unordered_map<std::wstring, UserDatabaseObject *> &index, const std::wstring &key)
{
   auto entry = index.find(key);
   return (entry != index.end()) ? entry->second : nullptr;
}

// Erases the key only when it still names this object, so that an object
// that took over a DN is not dropped by the one it replaced.
void EraseIfOwned(std::unordered_map<std::wstring, UserDatabaseObject *> &index, const std::optional<std::wstring> &key,
                  const UserDatabaseObject *object)
{
   if (!key.has_value())
      return;
   auto entry = index.find(*key);
   if (entry != index.end() && entry->second == object)
      index.erase(entry);
}
} // namespace

void IndexLdapIdentityLocked(UserDatabaseObject *object)
{
   if (!object->hasFlag(UF_LDAP_USER))
      return;
   if (object->getLdapDn().has_value())
      s_objectsByDn[*object->getLdapDn()] = object;
   if (object->getLdapId().has_value())
      LdapIdIndex(object->isGroup())[*object->getLdapId()] = object;
}

void UnindexLdapIdentityLocked(const UserDatabaseObject *object)
{
   EraseIfOwned(s_objectsByDn, object->getLdapDn(), object);
   EraseIfOwned(LdapIdIndex(object->isGroup()), object->getLdapId(), object);
}

void ClearLdapIndexesLocked()
{
   s_objectsByDn.clear();
   s_usersByLdapId.clear();
   s_groupsByLdapId.clear();
}

UserDatabaseObject *FindObjectByLdapDnLocked(const std::wstring &dn)
{
   return Find(s_objectsByDn, dn);
}

UserDatabaseObject *FindObjectByLdapIdLocked(const std::wstring &id, bool group)
{
   return Find(LdapIdIndex(group), id);
}
