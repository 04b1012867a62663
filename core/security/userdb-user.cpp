// A user: its login data read from and saved to table users, its password, its two-factor
// bindings (the data only) and its JSON form.
#include "ovcore-kernel-configvars.h"
#include "ovcore-kernel-scheduler.h"
#include "ovcore-security-userdb-objects.h"
#include "userdb-internal.h"

#include <ovdb.h>
#include <ovjson.h>
#include <ovlog.h>
#include <ovrcc.h>
#include <ovunicode.h>

#include <cstring>
#include <cwchar>

// Holds one user account from database row to memory and back, with its JSON form. An account is
// built from defaults or from a row. Setters then change the fields and mark the object modified,
// and the database writer picks up marked objects and calls saveToDatabase or deleteFromDatabase
// on copies of them. A save writes the users row, the custom attributes and the two-factor
// bindings in one transaction. Some setters also announce the change at once, while the others
// leave that to their caller.
#define DEBUG_TAG L"userdb"
#define MAX_FULL_NAME_LENGTH 127

namespace
{
// Read from the configuration at each call, so a changed setting counts from the next new account,
// password reset or enabling, while accounts already holding a count keep it.
int32_t GraceLoginSetting()
{
   return ConfigReadInt(L"Server.Security.GraceLoginCount", 5);
}

uint32_t TwoFactorGraceLoginSetting()
{
   return ConfigReadULong(L"Server.Security.2FA.GraceLoginCount", 5);
}

// Numbers outside 1 to 5 fall back to LOCAL, so the field never holds a value cast from an unknown
// number: 5 is kept, 0 and 6 both become LOCAL. Both the database column and the JSON request pass
// through here.
UserAuthenticationMethod AuthMethodFromNumber(int64_t value)
{
   return (value >= 1 && value <= 5) ? static_cast<UserAuthenticationMethod>(value) : UserAuthenticationMethod::LOCAL;
}

// Whether the change names a certificate mapping other than the user's
// now; the mapping sent back unchanged, as with a whole form read before,
// is no change.
bool ChangesCertificateMapping(json_t *json, uint32_t method, const std::optional<std::wstring> &data)
{
   // An absent key is no change. The comparison is in 64 bits, so the fallback -1 for a value that
   // is no integer equals no uint32_t and counts as a change.
   json_t *newMethod = json_object_get(json, "certMappingMethod");
   if ((newMethod != nullptr) && (json_integer_or(newMethod, -1) != static_cast<int64_t>(method)))
      return true;
   json_t *newData = json_object_get(json, "certMappingData");
   if (newData == nullptr)
      return false;
   // A null asks for no mapping data, which is a change only if the user has some now.
   if (json_is_null(newData))
      return data.has_value();
   // Anything but a string counts as a change, as does data for a user who has none. With "A"
   // stored, "A" sent back gives false and "B" gives true.
   return !json_is_string(newData) || !data.has_value() || (*data != json_text_or_empty(newData).cstr());
}

// The built-in account's password: a server setting rather than a word in
// the code, so that an installation can change it.
PasswordHash DefaultPasswordHash()
{
   wchar_t password[128];
   ConfigReadStr(L"Server.Security.DefaultPassword", password, 128, L"kelpud");
   char *utf8 = UTF8StringFromWideString(password);
   PasswordHash hash = HashPasswordArgon2id(utf8);
   // Both plain forms of the password are wiped once the hash exists. The UTF-8 copy has to be
   // wiped before it is freed, since its length and its bytes are out of reach afterwards.
   explicit_bzero(utf8, strlen(utf8));
   MemFree(utf8);
   explicit_bzero(password, sizeof(password));
   return hash;
}
} // namespace

// Builds account 0 in memory, with no row read. It starts out marked modified, so the next write
// pass stores it, and with full rights and the flag that asks for a password change.
User::User()
    : UserDatabaseObject(0, L"system"), m_password(DefaultPasswordHash()), m_graceLogins(GraceLoginSetting()),
      m_twoFAGraceLogins(TwoFactorGraceLoginSetting())
{
   m_description = L"Built-in system account";
   m_flags = UF_MODIFIED | UF_CHANGE_PASSWORD;
   m_systemRights = SYSTEM_ACCESS_FULL;
}

// Leaves the password default-constructed, so whoever creates the account sets one through
// setPassword or setPasswordHash.
User::User(uint32_t id, const wchar_t *name, UserAuthenticationMethod method)
    : UserDatabaseObject(id, name), m_graceLogins(GraceLoginSetting()), m_authMethod(method),
      m_twoFAGraceLogins(TwoFactorGraceLoginSetting())
{
}

// Columns are read by position, 10 to 23 here, so the query behind the result must keep this order
// and a new column must not shift the others. The connection is used for further queries while the
// result is still being read.
User::User(db_handle_t *hdb, db_result_t *result, int row) : UserDatabaseObject(hdb, result, row)
{
   readPasswordColumn(result, row, 10);
   m_fullName = DBGetFieldAsString(result, row, 11).cstr();
   if (m_fullName.size() > MAX_FULL_NAME_LENGTH)
      m_fullName.resize(MAX_FULL_NAME_LENGTH);
   m_graceLogins = DBGetFieldInt32(result, row, 12);
   m_authMethod = AuthMethodFromNumber(DBGetFieldInt32(result, row, 13));
   m_certMappingMethod = DBGetFieldUInt32(result, row, 14);
   m_certMappingData = OptionalField(result, row, 15);
   m_authFailures = DBGetFieldInt32(result, row, 16);
   m_lastPasswordChange = static_cast<time_t>(DBGetFieldInt64(result, row, 17));
   m_minPasswordLength = DBGetFieldInt32(result, row, 18);
   m_disabledUntil = static_cast<time_t>(DBGetFieldInt64(result, row, 19));
   m_lastLogin = static_cast<time_t>(DBGetFieldInt64(result, row, 20));
   m_email = OptionalField(result, row, 21);
   m_phoneNumber = OptionalField(result, row, 22);
   m_twoFAGraceLogins = DBGetFieldUInt32(result, row, 23);
   // Account 0 gets full rights whatever its row says, so an edited or damaged row cannot leave
   // the server without its administrator.
   if (m_id == 0)
      m_systemRights = SYSTEM_ACCESS_FULL;
   load2FABindings(hdb);
   loadCustomAttributes(hdb);
}

// A hash that cannot be read leaves the account without a usable password:
// granting it a known default would open it to anyone who knows the default.
void User::readPasswordColumn(db_result_t *result, int row, int column)
{
   wchar_t text[256];
   DBGetField(result, row, column, text, 256);
   if (!m_password.parse(text))
      ovlog_write_tag(OVLOG_WARNING, DEBUG_TAG, L"Invalid password hash for user \"%ls\"; no password is accepted until a new one is set",
                      m_name.c_str());
   explicit_bzero(text, sizeof(text));
}

// Changes nothing on the user: a failed attempt is counted by increaseAuthFailures, and an
// outdated hash is only reported through needsUpgrade, since replacing it takes a call that may
// modify the account.
bool User::validatePassword(const char *password, bool *needsUpgrade) const
{
   return m_password.verify(password, needsUpgrade);
}

// Argon2id is slow by design, so a caller that must not hold others up meanwhile can hash
// beforehand and call setPasswordHash.
void User::setPassword(const char *password, bool clearChangePasswordFlag, bool resetGraceLogins)
{
   setPasswordHash(HashPasswordArgon2id(password), clearChangePasswordFlag, resetGraceLogins);
}

// The time of the change is not recorded here; that is setLastPasswordChange's part. The
// announcement comes last because it passes this object, which by then must carry the new flags
// and grace logins.
void User::setPasswordHash(const PasswordHash &hash, bool clearChangePasswordFlag, bool resetGraceLogins)
{
   m_password = hash;
   if (resetGraceLogins)
      m_graceLogins = GraceLoginSetting();
   setModified();
   if (clearChangePasswordFlag)
      m_flags &= ~UF_CHANGE_PASSWORD;
   AnnounceUserDBChange(USERDB_UPDATE_MODIFIED, m_id, this);
}

void User::setLastPasswordChange(time_t when)
{
   m_lastPasswordChange = when;
   setModified();
}

// The failure count has to go back to zero together with the flags. With a threshold of 5 and a
// count left at 5, a single further failure would make 6 and lock the user out again.
void User::enable()
{
   m_flags &= ~(UF_DISABLED | UF_INTRUDER_LOCKOUT);
   m_authFailures = 0;
   m_graceLogins = GraceLoginSetting();
   m_disabledUntil = 0;
   setModified();
   AnnounceUserDBChange(USERDB_UPDATE_MODIFIED, m_id, this);
}

// Sets no end time, unlike the intruder lockout, which stamps m_disabledUntil along with the flag.
void User::disable()
{
   m_flags |= UF_DISABLED;
   setModified();
   AnnounceUserDBChange(USERDB_UPDATE_MODIFIED, m_id, this);
}

namespace
{
// An equal value leaves the mark alone, which saves a needless database write. Absent and empty
// text are different values, so going from one to the other is a change.
void SetOptionalText(std::optional<std::wstring> *field, const std::optional<std::wstring> &value, uint32_t *flags)
{
   if (*field == value)
      return;
   *field = value;
   *flags |= UF_MODIFIED;
}
} // namespace

// A null name is taken as empty. The name is cut before it is compared: a name of 200 characters
// whose first 127 are the stored name is no change, where comparing first would mark the user
// modified each time.
void User::setFullName(const wchar_t *fullName)
{
   std::wstring value = (fullName != nullptr) ? fullName : L"";
   if (value.size() > MAX_FULL_NAME_LENGTH)
      value.resize(MAX_FULL_NAME_LENGTH);
   if (value == m_fullName)
      return;
   m_fullName = value;
   setModified();
}

void User::setEmail(const std::optional<std::wstring> &email)
{
   SetOptionalText(&m_email, email, &m_flags);
}

void User::setPhoneNumber(const std::optional<std::wstring> &phoneNumber)
{
   SetOptionalText(&m_phoneNumber, phoneNumber, &m_flags);
}

// The configuration must be JSON text, since load2FABindings skips what does not parse. The string
// is replaced and never edited, so a copy of the map taken earlier keeps the old configuration.
void User::set2FABinding(const wchar_t *method, const std::string &configuration)
{
   m_twoFABindings[method] = std::make_shared<const std::string>(configuration);
   setModified();
}

// Returns whether the rows could be read. A row whose configuration is missing or does not parse
// is logged and skipped without making the load fail.
bool User::load2FABindings(db_handle_t *hdb)
{
   db_statement_t *statement = DBPrepare(hdb, L"SELECT name,configuration FROM two_factor_auth_bindings WHERE user_id=?");
   if (statement == nullptr)
      return false;
   DBBind(statement, 1, DB_SQLTYPE_INTEGER, m_id);
   int count = 0;
   bool success = DBReadRows(DBSelectPrepared(statement),
                             [this, &count](db_result_t *result, int row)
                             {
                                String method = DBGetFieldAsString(result, row, 0);
                                char *configuration = DBGetFieldUTF8(result, row, 1, nullptr, 0);
                                // Parsed only to check it: the text itself is kept and the parsed
                                // value released again.
                                json_t *parsed = (configuration != nullptr) ? json_loads(configuration, 0, nullptr) : nullptr;
                                if (parsed == nullptr)
                                {
                                   ovlog_write_tag(OVLOG_WARNING, DEBUG_TAG,
                                                   L"Binding for two-factor authentication method %ls for user %ls failed to load",
                                                   method.cstr(), m_name.c_str());
                                }
                                else
                                {
                                   m_twoFABindings[method.cstr()] = std::make_shared<const std::string>(configuration);
                                   json_decref(parsed);
                                   count++;
                                   ovlog_debug_tag(DEBUG_TAG, 5, L"Loaded binding for two-factor authentication method %ls for user %ls",
                                                   method.cstr(), m_name.c_str());
                                }
                                MemFree(configuration);
                             });
   DBFreeStatement(statement);
   ovlog_debug_tag(DEBUG_TAG, 5, L"%d two-factor authentication method binding%ls added for user %ls", count, (count == 1) ? L"" : L"s",
                   m_name.c_str());
   return success;
}

namespace
{
// Takes its 24 parameters in the same order as s_insertUser, the id last in both, so that
// saveToDatabase can bind either with one sequence. A new column must go into both statements and
// the binds at the same place.
const wchar_t *const s_updateUser =
    L"UPDATE users SET name=?,password=?,system_access=?,flags=?,full_name=?,description=?,grace_logins=?,guid=?,"
    L"auth_method=?,cert_mapping_method=?,cert_mapping_data=?,auth_failures=?,last_passwd_change=?,"
    L"min_passwd_length=?,disabled_until=?,last_login=?,ldap_dn=?,ldap_unique_id=?,created=?,"
    L"email=?,phone_number=?,ui_access_rules=?,tfa_grace_logins=? WHERE id=?";
// The password history is a literal and takes no parameter, which keeps the numbering equal to the
// update's. The update leaves that column as it is.
const wchar_t *const s_insertUser =
    L"INSERT INTO users (name,password,system_access,flags,full_name,description,grace_logins,guid,auth_method,"
    L"cert_mapping_method,cert_mapping_data,password_history,auth_failures,last_passwd_change,min_passwd_length,"
    L"disabled_until,last_login,ldap_dn,ldap_unique_id,created,email,phone_number,ui_access_rules,tfa_grace_logins,id) "
    L"VALUES (?,?,?,?,?,?,?,?,?,?,?,'',?,?,?,?,?,?,?,?,?,?,?,?,?)";

// Replaces the user's stored bindings with those in the map. The callback runs once for each
// inserted row and steps the shared iterator, so the row count passed must be the map's size. The
// names stay owned by the map, while the converted configuration is a new buffer handed over to
// the statement.
bool SaveBindings(db_handle_t *hdb, uint32_t userId, const std::map<std::wstring, std::shared_ptr<const std::string>> &bindings)
{
   auto binding = bindings.begin();
   return ReplaceRows(hdb, userId, L"DELETE FROM two_factor_auth_bindings WHERE user_id=?",
                      L"INSERT INTO two_factor_auth_bindings (user_id,name,configuration) VALUES (?,?,?)", bindings.size(),
                      [&binding](db_statement_t *insert)
                      {
                         DBBind(insert, 2, DB_SQLTYPE_VARCHAR, binding->first.c_str(), DB_BIND_STATIC);
                         DBBind(insert, 3, DB_SQLTYPE_TEXT, WideStringFromUTF8String(binding->second->c_str()), DB_BIND_DYNAMIC);
                         ++binding;
                      });
}
} // namespace

// Works in a transaction of its own, which nests when the writer has already begun one. The writer
// calls it on a copy, so the mark cleared at the end is the copy's.
bool User::saveToDatabase(db_handle_t *hdb)
{
   bool exists = IsDatabaseRecordExist(hdb, L"users", L"id", m_id);
   db_statement_t *statement = DBPrepare(hdb, exists ? s_updateUser : s_insertUser);
   if (statement == nullptr)
      return false;
   std::wstring password = m_password.toText();
   int column = 1;
   DBBind(statement, column++, DB_SQLTYPE_VARCHAR, m_name.c_str(), DB_BIND_STATIC);
   DBBind(statement, column++, DB_SQLTYPE_VARCHAR, password.c_str(), DB_BIND_STATIC);
   DBBind(statement, column++, DB_SQLTYPE_BIGINT, m_systemRights);
   // The modified and deleted marks describe the object in memory only; stored, they would come
   // back with the row at the next load.
   DBBind(statement, column++, DB_SQLTYPE_INTEGER, m_flags & ~(UF_MODIFIED | UF_DELETED));
   DBBind(statement, column++, DB_SQLTYPE_VARCHAR, m_fullName.c_str(), DB_BIND_STATIC);
   DBBind(statement, column++, DB_SQLTYPE_VARCHAR, m_description.c_str(), DB_BIND_STATIC);
   DBBind(statement, column++, DB_SQLTYPE_INTEGER, m_graceLogins);
   DBBind(statement, column++, DB_SQLTYPE_VARCHAR, m_guid);
   DBBind(statement, column++, DB_SQLTYPE_INTEGER, static_cast<uint32_t>(m_authMethod));
   DBBind(statement, column++, DB_SQLTYPE_INTEGER, m_certMappingMethod);
   DBBind(statement, column++, DB_SQLTYPE_TEXT, OptionalText(m_certMappingData), DB_BIND_STATIC);
   DBBind(statement, column++, DB_SQLTYPE_INTEGER, m_authFailures);
   DBBind(statement, column++, DB_SQLTYPE_INTEGER, static_cast<uint32_t>(m_lastPasswordChange));
   DBBind(statement, column++, DB_SQLTYPE_INTEGER, m_minPasswordLength);
   DBBind(statement, column++, DB_SQLTYPE_INTEGER, static_cast<uint32_t>(m_disabledUntil));
   DBBind(statement, column++, DB_SQLTYPE_INTEGER, static_cast<uint32_t>(m_lastLogin));
   DBBind(statement, column++, DB_SQLTYPE_TEXT, OptionalText(m_ldapDn), DB_BIND_STATIC);
   DBBind(statement, column++, DB_SQLTYPE_VARCHAR, OptionalText(m_ldapId), DB_BIND_STATIC);
   DBBind(statement, column++, DB_SQLTYPE_INTEGER, static_cast<uint32_t>(m_created));
   DBBind(statement, column++, DB_SQLTYPE_VARCHAR, OptionalText(m_email), DB_BIND_STATIC);
   DBBind(statement, column++, DB_SQLTYPE_VARCHAR, OptionalText(m_phoneNumber), DB_BIND_STATIC);
   DBBind(statement, column++, DB_SQLTYPE_VARCHAR, OptionalText(m_uiAccessRules), DB_BIND_STATIC);
   DBBind(statement, column++, DB_SQLTYPE_INTEGER, m_twoFAGraceLogins);
   DBBind(statement, column++, DB_SQLTYPE_INTEGER, m_id);

   // The first step that fails skips the rest. A failed commit ends in the rollback too, and the
   // modified mark then stays.
   bool success = DBBegin(hdb);
   success = success && DBExecute(statement) && saveCustomAttributes(hdb) && SaveBindings(hdb, m_id, m_twoFABindings);
   // The statement refers to the password text without copying it, so the text may be wiped only
   // after the statement has run and been freed.
   DBFreeStatement(statement);
   explicit_bzero(password.data(), password.size() * sizeof(wchar_t));
   if (success && DBCommit(hdb))
   {
      clearModified();
      return true;
   }
   DBRollback(hdb);
   return false;
}

// Lists the tables with rows of a user and the column holding the user's id. A new table of that
// kind needs an entry here, or its rows outlive the account. The writer removes the user from
// memory only after this succeeds and the write is committed.
bool User::deleteFromDatabase(db_handle_t *hdb)
{
   static const OwnedRows rows[] = {
       {L"users", L"id", true},
       {L"user_profiles", L"user_id", true},
       {L"userdb_custom_attributes", L"object_id", true},
       {L"two_factor_auth_bindings", L"user_id", true},
       {L"dci_access", L"user_id", false},
       {L"auth_tokens", L"user_id", false},
       {L"trusted_devices", L"user_id", false},
       {L"ai_saved_prompts", L"user_id", false},
       {L"graph_acl", L"user_id", false},
       {L"object_tools_acl", L"user_id", false},
       {L"dci_summary_table_acl", L"user_id", false},
       {L"object_access_snapshot", L"user_id", false},
   };
   return deleteRows(hdb, rows, countof(rows));
}

// Extends the base object's JSON; the caller owns the result. The password hash and the two-factor
// bindings are not among the fields added here. Times are given as plain integers, as they are
// held in memory.
json_t *User::toJson() const
{
   json_t *root = UserDatabaseObject::toJson();
   json_object_set_new(root, "fullName", json_string_w(m_fullName.c_str()));
   json_object_set_new(root, "graceLogins", json_integer(m_graceLogins));
   json_object_set_new(root, "twoFAGraceLogins", json_integer(m_twoFAGraceLogins));
   json_object_set_new(root, "authMethod", json_integer(static_cast<json_int_t>(m_authMethod)));
   json_object_set_new(root, "certMappingMethod", json_integer(m_certMappingMethod));
   json_object_set_new(root, "certMappingData", OptionalJson(m_certMappingData));
   json_object_set_new(root, "disabledUntil", json_integer(static_cast<json_int_t>(m_disabledUntil)));
   json_object_set_new(root, "lastPasswordChange", json_integer(static_cast<json_int_t>(m_lastPasswordChange)));
   json_object_set_new(root, "lastLogin", json_integer(static_cast<json_int_t>(m_lastLogin)));
   json_object_set_new(root, "minPasswordLength", json_integer(m_minPasswordLength));
   json_object_set_new(root, "authFailures", json_integer(m_authFailures));
   json_object_set_new(root, "email", OptionalJson(m_email));
   json_object_set_new(root, "phoneNumber", OptionalJson(m_phoneNumber));
   json_object_set_new(root, "groups", GetUserGroupsAsJson(m_id));
   return root;
}

uint32_t User::modifyFromJson(const json_t *constJson)
{
   json_t *json = const_cast<json_t *>(constJson);
   // As for a client's change request: the mapping cannot be checked yet,
   // so its change is refused before anything else of the request applies.
   if (ChangesCertificateMapping(json, m_certMappingMethod, m_certMappingData))
      return RCC_INVALID_ARGUMENT;
   // Taken before the base class applies its part, which may change the flags. Only a step from
   // disabled to enabled stamps m_enableTime; a request that leaves an enabled user enabled does
   // not.
   bool wasDisabled = isDisabled();
   uint32_t rcc = UserDatabaseObject::modifyFromJson(json);
   if (wasDisabled && !isDisabled())
      m_enableTime = time(nullptr);
   json_t *fullName = json_object_get(json, "fullName");
   if (json_is_string(fullName))
   {
      m_fullName = json_text_or_empty(fullName).cstr();
      if (m_fullName.size() > MAX_FULL_NAME_LENGTH)
         m_fullName.resize(MAX_FULL_NAME_LENGTH);
   }
   // Presence is tested first because the fallback 0 would turn into LOCAL: without the test, a
   // request that does not name the method would reset it.
   if (json_object_get(json, "authMethod") != nullptr)
      m_authMethod = AuthMethodFromNumber(json_object_get_integer_or(json, "authMethod", 0));
   // The present value serves as the fallback, so a missing key keeps it: a minimum of 8 stays 8.
   m_minPasswordLength = static_cast<int32_t>(json_object_get_integer_or(json, "minPasswordLength", m_minPasswordLength));
   m_disabledUntil = static_cast<time_t>(json_object_get_integer_or(json, "disabledUntil", m_disabledUntil));
   json_t *email = json_object_get(json, "email");
   if (json_is_string(email))
      m_email = json_text_or_empty(email).cstr();
   json_t *phoneNumber = json_object_get(json, "phoneNumber");
   if (json_is_string(phoneNumber))
      m_phoneNumber = json_text_or_empty(phoneNumber).cstr();
   // Read from "groupMembership", while toJson writes "groups", so its output sent back does not
   // touch memberships here.
   json_t *groups = json_object_get(json, "groupMembership");
   if (json_is_array(groups))
   {
      std::vector<uint32_t> ids;
      size_t index;
      json_t *group;
      json_array_foreach(groups, index, group) ids.push_back(static_cast<uint32_t>(json_integer_or(group, 0)));
      UpdateUserGroupMembershipLocked(m_id, ids);
   }
   // The lockout mark means something only on a disabled user, so it goes once the request has
   // left the user enabled. This has to follow the base class's part, where the flags may have
   // changed.
   if (!isDisabled())
      m_flags &= ~UF_INTRUDER_LOCKOUT;
   return rcc;
}
