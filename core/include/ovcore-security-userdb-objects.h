// The entries of the user database: users and groups, with what they share
// (identity, rights, flags, custom attributes, LDAP identity) in
// UserDatabaseObject. Each builds itself from its table rows and from JSON,
// saves and deletes itself, and describes itself as JSON.
//
// Thread-safety: none of their own. The user database's lock guards every
// object in its maps (writers for changes); callers outside it work on
// copies. A user and its copies share the two-factor binding texts.
#pragma once

#include "ovcore-security-password-hash.h"
#include "ovcore-security-users.h"

#include <ovuuid.h>

#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class OVCPMessage;
struct db_handle_t;
struct db_result_t;
typedef struct json_t json_t;

// clang-format off
#define UF_MODIFIED              0x0001u // memory only: the object must be saved
#define UF_DELETED               0x0002u // memory only: removed at the next save
#define UF_DISABLED              0x0004u
#define UF_CHANGE_PASSWORD       0x0008u
#define UF_CANNOT_CHANGE_PASSWORD 0x0010u
#define UF_INTRUDER_LOCKOUT      0x0020u
#define UF_PASSWORD_NEVER_EXPIRES 0x0040u
#define UF_LDAP_USER             0x0080u
#define UF_SYNC_EXCEPTION        0x0100u
#define UF_CLOSE_OTHER_SESSIONS  0x0200u
#define UF_TOKEN_AUTH_ONLY       0x0400u
#define UF_2FA_EXEMPT            0x0800u
#define UF_2FA_ENFORCE           0x1000u
#define UF_SERVICE_ACCOUNT       0x2000u

// The flags a client may change on the system user, on Everyone, and on any other object.
#define UF_CLIENT_CHANGEABLE_SYSTEM   0x000Cu
#define UF_CLIENT_CHANGEABLE_EVERYONE 0x0208u
#define UF_CLIENT_CHANGEABLE          0x3E1Cu

#define USERDB_UPDATE_CREATED    0
#define USERDB_UPDATE_DELETED    1
#define USERDB_UPDATE_MODIFIED   2
// clang-format on

enum class UserAuthenticationMethod : uint32_t
{
   LOCAL = 0,
   RADIUS = 1,
   CERTIFICATE = 2,
   CERTIFICATE_OR_LOCAL = 3,
   CERTIFICATE_OR_RADIUS = 4,
   LDAP = 5
};

class UserDatabaseObject
{
 public:
   // A new object: the modified flag, a new GUID, created now.
   UserDatabaseObject(uint32_t id, const wchar_t *name);
   // From the first ten columns of a users or user_groups row.
   UserDatabaseObject(db_handle_t *hdb, db_result_t *result, int row);
   UserDatabaseObject(const UserDatabaseObject &) = default;
   virtual ~UserDatabaseObject() = default;
   UserDatabaseObject &operator=(const UserDatabaseObject &) = delete;

   virtual UserDatabaseObject *clone() const = 0;
   // True when every statement ran and the transaction committed; the
   // modified flag is cleared only then, so a failed save is retried.
   virtual bool saveToDatabase(db_handle_t *hdb) = 0;
   virtual bool deleteFromDatabase(db_handle_t *hdb) = 0;
   virtual json_t *toJson() const;
   // Applies the members a change names; RCC_SUCCESS.
   virtual uint32_t modifyFromJson(const json_t *json);
   // The object as clients see it; a user's groups come from the user
   // database, so its lock must be held.
   virtual void fillMessage(OVCPMessage *message) const;
   // Applies the fields the request's mask (VID_NUM_MEMBERS) names.
   virtual uint32_t modifyFromMessage(const OVCPMessage &request);

   uint32_t getId() const { return m_id; }
   bool isGroup() const { return (m_id & GROUP_FLAG) != 0; }
   const uuid &getGuid() const { return m_guid; }
   const wchar_t *getName() const { return m_name.c_str(); }
   const wchar_t *getDescription() const { return m_description.c_str(); }
   uint64_t getSystemRights() const { return m_systemRights; }
   uint32_t getFlags() const { return m_flags; }
   bool hasFlag(uint32_t flag) const { return (m_flags & flag) != 0; }
   bool isModified() const { return hasFlag(UF_MODIFIED); }
   bool isDeleted() const { return hasFlag(UF_DELETED); }
   bool isDisabled() const { return hasFlag(UF_DISABLED); }
   const std::optional<std::wstring> &getUIAccessRules() const { return m_uiAccessRules; }
   const std::optional<std::wstring> &getLdapDn() const { return m_ldapDn; }
   const std::optional<std::wstring> &getLdapId() const { return m_ldapId; }
   time_t getCreationTime() const { return m_created; }
   const std::map<std::wstring, std::wstring> &getCustomAttributes() const { return m_customAttributes; }
   const wchar_t *getCustomAttribute(const wchar_t *name) const;
   // The attribute as an unsigned number (decimal, "0x" hexadecimal or
   // leading "0" octal); 0 when absent.
   uint32_t getAttributeAsUInt32(const wchar_t *name) const;

   void setName(const wchar_t *name);
   void setDescription(const wchar_t *description);
   void setSystemRights(uint64_t rights);
   void setCustomAttribute(const wchar_t *name, const wchar_t *value);
   void setModified() { m_flags |= UF_MODIFIED; }
   void markDeleted() { m_flags |= UF_DELETED; }
   void clearModified() { m_flags &= ~UF_MODIFIED; }

   // What the LDAP synchronisation changes; each sets the modified flag
   // only when something changed.
   void addFlags(uint32_t flags);
   void removeFlags(uint32_t flags);
   void setLdapIdentity(const std::wstring &dn, const std::optional<std::wstring> &id);

   bool loadCustomAttributes(db_handle_t *hdb);
   bool saveCustomAttributes(db_handle_t *hdb) const;

 protected:
   // The client-changeable bits of newFlags replace the object's own.
   void setFlagsFromClient(uint32_t newFlags);
   // Rows keyed by the object's ID. Tables of subsystems that are not in
   // the database yet are passed over; the user database's own must be there.
   struct OwnedRows
   {
      const wchar_t *table;
      const wchar_t *idColumn;
      bool required;
   };
   // Deletes the rows in one transaction that the first failure rolls back.
   bool deleteRows(db_handle_t *hdb, const OwnedRows *rows, size_t count) const;

   uint32_t m_id;
   uuid m_guid;
   std::wstring m_name;
   std::wstring m_description;
   uint64_t m_systemRights = 0;
   std::optional<std::wstring> m_uiAccessRules;
   uint32_t m_flags = UF_MODIFIED;
   std::map<std::wstring, std::wstring> m_customAttributes;
   std::optional<std::wstring> m_ldapDn;
   std::optional<std::wstring> m_ldapId;
   time_t m_created;
};

class User : public UserDatabaseObject
{
 public:
   // The built-in system account (ID 0), with the configured default password.
   User();
   // A new user; it has no usable password until one is set.
   User(uint32_t id, const wchar_t *name, UserAuthenticationMethod method);
   // From a users row (the columns LoadUsers selects); reads its two-factor
   // bindings and custom attributes through hdb.
   User(db_handle_t *hdb, db_result_t *result, int row);
   User(const User &) = default;

   UserDatabaseObject *clone() const override { return new User(*this); }
   bool saveToDatabase(db_handle_t *hdb) override;
   bool deleteFromDatabase(db_handle_t *hdb) override;
   json_t *toJson() const override;
   uint32_t modifyFromJson(const json_t *json) override;
   void fillMessage(OVCPMessage *message) const override;
   // A change of the certificate mapping is refused (RCC_INVALID_ARGUMENT)
   // until mappings can be checked.
   uint32_t modifyFromMessage(const OVCPMessage &request) override;
   void fill2FAMethodBindingInfo(OVCPMessage *message) const;

   const wchar_t *getFullName() const { return m_fullName.c_str(); }
   UserAuthenticationMethod getAuthMethod() const { return m_authMethod; }
   const PasswordHash &getPasswordHash() const { return m_password; }
   int32_t getGraceLogins() const { return m_graceLogins; }
   uint32_t get2FAGraceLogins() const { return m_twoFAGraceLogins; }
   const std::optional<std::wstring> &getEmail() const { return m_email; }
   const std::optional<std::wstring> &getPhoneNumber() const { return m_phoneNumber; }

   // The fields a directory entry gives; each sets the modified flag only on a change.
   void setFullName(const wchar_t *fullName);
   void setEmail(const std::optional<std::wstring> &email);
   void setPhoneNumber(const std::optional<std::wstring> &phoneNumber);

   // True when the password matches; *needsUpgrade tells whether the stored
   // hash is of an older form or weaker settings and should be replaced.
   bool validatePassword(const char *password, bool *needsUpgrade) const;
   void setPassword(const char *password, bool clearChangePasswordFlag, bool resetGraceLogins);
   // The same with a hash made beforehand, so that the hashing runs outside
   // the user database's lock.
   void setPasswordHash(const PasswordHash &hash, bool clearChangePasswordFlag, bool resetGraceLogins);

   // Account status: what the password policy and the status updater read.
   int32_t getMinPasswordLength() const { return m_minPasswordLength; }
   time_t getLastLogin() const { return m_lastLogin; }
   time_t getDisabledUntil() const { return m_disabledUntil; }
   time_t getEnableTime() const { return m_enableTime; }
   void setLastPasswordChange(time_t when);
   // Ends a lockout: clears disabled and intruderLockout, zeroes the failure
   // count and disabledUntil, resets the grace logins; announced.
   void enable();
   void disable();
   // What a login reads and records. A failure counts toward the intruder
   // lockout ("Server.Security.IntruderLockoutThreshold", 0 or less: never),
   // which never locks the system user; it is announced.
   uint32_t getCertMappingMethod() const { return m_certMappingMethod; }
   const std::optional<std::wstring> &getCertMappingData() const { return m_certMappingData; }
   time_t getLastPasswordChange() const { return m_lastPasswordChange; }
   int32_t getAuthFailures() const { return m_authFailures; }
   void increaseAuthFailures();
   void resetAuthFailures();
   void updateLastLogin();
   // False, and nothing changed, when no grace login is left.
   bool spendGraceLogin();

   // Method name to the binding's configuration (JSON text), shared with copies.
   const std::map<std::wstring, std::shared_ptr<const std::string>> &get2FABindings() const { return m_twoFABindings; }
   void set2FABinding(const wchar_t *method, const std::string &configuration);
   // The method's driver applies the client's settings to the binding (a new
   // one when there is none; the first binding resets the two-factor grace
   // logins). RCC_NO_SUCH_2FA_METHOD, with nothing stored, for an unknown method.
   uint32_t modify2FAMethodBinding(const wchar_t *method, const std::map<std::wstring, std::wstring> &settings);
   // RCC_SUCCESS, or RCC_NO_SUCH_2FA_BINDING for a null name or a method without binding.
   uint32_t delete2FAMethodBinding(const wchar_t *method);
   std::vector<std::wstring> getConfigured2FAMethods() const;
   // An array of {"methodName", "configuration"}; the configuration is what
   // the method's driver shows of it, an empty object while the method is not loaded.
   json_t *get2FABindingsAsJson() const;
   void decrease2FAGraceLogins();
   void reset2FAGraceLogins();
   bool load2FABindings(db_handle_t *hdb);

 private:
   void readPasswordColumn(db_result_t *result, int row, int column);
   void modify2FABindingsFromMessage(const OVCPMessage &request);

   std::wstring m_fullName;
   PasswordHash m_password;
   int32_t m_graceLogins;
   UserAuthenticationMethod m_authMethod = UserAuthenticationMethod::LOCAL;
   uint32_t m_certMappingMethod = 2;
   std::optional<std::wstring> m_certMappingData;
   time_t m_disabledUntil = 0;
   time_t m_lastPasswordChange = 0;
   time_t m_lastLogin = 0;
   time_t m_enableTime = 0;
   int32_t m_minPasswordLength = -1;
   int32_t m_authFailures = 0;
   std::optional<std::wstring> m_phoneNumber;
   std::optional<std::wstring> m_email;
   uint32_t m_twoFAGraceLogins;
   std::map<std::wstring, std::shared_ptr<const std::string>> m_twoFABindings;
};

class Group : public UserDatabaseObject
{
 public:
   // The built-in group Everyone.
   Group();
   Group(uint32_t id, const wchar_t *name);
   // From a user_groups row; reads its members and custom attributes through hdb.
   Group(db_handle_t *hdb, db_result_t *result, int row);
   Group(const Group &) = default;

   UserDatabaseObject *clone() const override { return new Group(*this); }
   bool saveToDatabase(db_handle_t *hdb) override;
   bool deleteFromDatabase(db_handle_t *hdb) override;
   json_t *toJson() const override;
   uint32_t modifyFromJson(const json_t *json) override;
   void fillMessage(OVCPMessage *message) const override;
   uint32_t modifyFromMessage(const OVCPMessage &request) override;

   // Direct membership (Everyone holds everybody; a disabled or deleted
   // group nobody) or, with a path, through nested groups: the path holds
   // the groups already asked, so loops end.
   bool isMember(uint32_t id, std::vector<uint32_t> *path = nullptr) const;
   bool addUser(uint32_t id);
   bool deleteUser(uint32_t id);
   // Replaces the members (sorted, without duplicates) and returns the IDs
   // present in only one of the old and new lists.
   std::vector<uint32_t> setMembers(std::vector<uint32_t> members);
   const std::vector<uint32_t> &getMembers() const { return m_members; }

 private:
   bool loadMembers(db_handle_t *hdb);

   std::vector<uint32_t> m_members; // ascending, so member groups come last
};
