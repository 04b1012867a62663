// Users and groups mirrored from LDAP directories, and passwords checked by
// a bind: the directory connection of one synchronisation run or one login,
// the user database's side of a run, the "LDAPSync" thread, and what the
// synchronisation asks of higher subsystems through hooks they set.
//
// Thread-safety: an LDAPConnection belongs to one thread; the user database
// operations take its write lock for each call and may run on any thread.
#pragma once

#include <ovuuid.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

struct ldap;
struct ldapmsg;
struct berval;
struct ldapcontrol;

enum class LDAPObjectType : int32_t
{
   OTHER = 0,
   USER = 1,
   GROUP = 2
};

// One directory entry as a synchronisation run read it; absent texts are
// stored as empty.
struct LDAP_Object
{
   LDAPObjectType type = LDAPObjectType::OTHER;
   std::optional<std::wstring> id;
   std::optional<std::wstring> loginName;
   std::optional<std::wstring> fullName;
   std::optional<std::wstring> description;
   std::optional<std::wstring> email;
   std::optional<std::wstring> phoneNumber;
   std::set<std::wstring> members;
};

using LDAPObjectsByDn = std::unordered_map<std::wstring, std::unique_ptr<LDAP_Object>>;
using LDAPObjectsById = std::unordered_map<std::wstring, LDAP_Object *>;

// Create or update the user or group of an entry; conflicts are posted as
// SYS_LDAP_SYNC_ERROR and never stop a run.
void UpdateLDAPUser(const wchar_t *dn, const LDAP_Object &entry);
void UpdateLDAPGroup(const wchar_t *dn, const LDAP_Object &entry);
// Makes the group's LDAP members those the entry lists; members added by
// hand stay.
void SyncGroupMembers(const wchar_t *dn, const LDAP_Object &entry);
// Handles the LDAP objects of one kind the run did not see: action 0
// deletes them, 1 disables them, any other value leaves them.
void RemoveDeletedLDAPEntry(const LDAPObjectsByDn &foundDns, const LDAPObjectsById &foundIds, int32_t action, bool users);
// Cuts the user or group loose from its directory entry: RCC_SUCCESS, or
// RCC_INVALID_USER_ID for an unknown ID.
uint32_t DetachLDAPUser(uint32_t id);
// The number of users from a directory that are not deleted.
int CountLDAPUsers();
// Clears every object's inherited access rights and refreshes every
// session's system rights: once after a directory sync's changes and after
// each other change of rights, memberships or groups; never run under the
// user database's lock.
void UpdateAccessRightsOfAllSessions();

class LDAPConnection
{
 public:
   // Reads the "LDAP." settings; no network activity.
   LDAPConnection();
   ~LDAPConnection();
   LDAPConnection(const LDAPConnection &) = delete;
   LDAPConnection &operator=(const LDAPConnection &) = delete;

   // One synchronisation run; a failed bind or read leaves the user
   // database as it was.
   void syncUsers();
   // RCC_SUCCESS when a bind with the DN and the (UTF-8) password works;
   // RCC_ACCESS_DENIED for an empty or wrong password or another bind
   // failure; RCC_NO_LDAP_CONNECTION without a session.
   uint32_t authenticateUser(const wchar_t *dn, const char *password);

   // The "ldaps://" test and the URI list libldap takes; public for tests.
   static std::string normalizeServerList(const std::wstring &servers, bool *secure);
   // The search base split at every ";" without a backslash before it.
   static std::vector<std::wstring> splitSearchBase(const std::wstring &searchBase);
   // The SHA-256 (hexadecimal) of the values, concatenated while within
   // 1024 bytes; empty without a value that fits.
   static std::wstring uniqueIdOf(const std::vector<std::string> &values);

 private:
   // Directories send ranged members only when asked for a range, so the
   // tests start a ranged read of their own through it.
   friend class LDAPRangedReadProbe;

   void initLDAP();
   uint32_t loginLDAP(bool forSync);
   int readInPages(const std::wstring &baseDn);
   int readPage(const std::string &base, const std::string &filter, berval *cookie);
   int readPageCookie(ldapcontrol **controls, berval *cookie);
   void fillLists(ldapmsg *result);
   void updateMembers(LDAP_Object *object, const std::string &rangeAttribute, const berval *values, const std::string &groupDn);
   bool readEntry(ldapmsg *entry, LDAP_Object *object, std::wstring *dn);
   void storeEntry(std::unique_ptr<LDAP_Object> object, const std::wstring &dn);
   void compareUserLists();
   void compareGroupList();
   void closeLDAPConnection();
   std::wstring describeError(int code);
   int searchBase(const std::wstring &baseDn, bool *sizeLimitExceeded);

   ldap *m_session = nullptr;
   std::wstring m_serverList;
   std::wstring m_searchBase;
   std::wstring m_searchFilter;
   std::wstring m_bindDn;
   std::string m_password;
   std::string m_fullNameAttr, m_userNameAttr, m_groupNameAttr, m_descriptionAttr, m_emailAttr, m_phoneAttr, m_userIdAttr, m_groupIdAttr;
   std::wstring m_userClass, m_groupClass;
   int32_t m_deleteAction;
   bool m_secure = false;
   bool m_verifyCertificate;
   int32_t m_pageSize;
   LDAPObjectsById m_usersById;
   LDAPObjectsByDn m_usersByDn;
   LDAPObjectsById m_groupsById;
   LDAPObjectsByDn m_groupsByDn;
};

// SYS_LDAP_SYNC_ERROR belongs to the event code, which sets the poster; the
// parameters are the object's ID, GUID, DN and name and the description.
typedef void (*LDAPSyncErrorPoster)(uint32_t id, const uuid &guid, const wchar_t *dn, const wchar_t *name, const wchar_t *description);
void SetLDAPSyncErrorPoster(LDAPSyncErrorPoster poster);
void PostLDAPSyncError(uint32_t id, const uuid &guid, const wchar_t *dn, const wchar_t *name, const wchar_t *description);

// The refresh of every client session's system rights; the client sessions
// set it.
typedef void (*SessionRightsUpdater)();
void SetSessionRightsUpdater(SessionRightsUpdater updater);

// The library script "Hook::LDAPSynchronization" comes from the server
// script library, which the script bindings own: they set how a VM for it
// is made and how its errors are reported.
class OVSL_VM;
struct LDAPHookScripting
{
   // A VM for the named library script; null with *empty set when the
   // script exists but has no code.
   OVSL_VM *(*createVM)(const wchar_t *name, bool *empty);
   void (*reportError)(const wchar_t *errorText);
};
void SetLDAPHookScripting(const LDAPHookScripting &scripting);
// The script class "LDAPObject" over an entry of the run.
class OVSL_Value;
OVSL_Value *CreateLDAPScriptObject(OVSL_VM *vm, LDAP_Object *object);

// Starts the "LDAPSync" thread unless "LDAP.SyncInterval" is 0.
void StartLDAPSyncThread();
