// What users and groups share: identity, rights, flags and custom attributes, read from their
// rows, saved, and turned to and from JSON.
#include "ovcore-security-userdb-objects.h"
#include "userdb-internal.h"

#include <ovdb.h>
#include <ovjson.h>
#include <ovrcc.h>
#include <ovtext.h>
#include <ovunicode.h>

#include <cwchar>

// Holds the state common to users and groups and moves it between database rows, JSON and memory.
// An object starts either new or from a row; its setters then compare, change and mark it
// modified, which is what the next write of the database goes by. JSON requests and client flags
// pass through the same limits on length, rights and flags as the setters apply. The row helpers
// at the bottom of saving and deleting report the first failure and stop. No method here takes the
// lock or updates the name and LDAP indexes, so callers do both.
#define MAX_NAME_LENGTH 63
#define MAX_DESCRIPTION_LENGTH 255

namespace
{
// A null text becomes an empty string, and longer text is cut rather than refused.
std::wstring Cut(const wchar_t *text, size_t length)
{
   std::wstring value = (text != nullptr) ? text : L"";
   if (value.size() > length)
      value.resize(length);
   return value;
}

// ORDER: the names of the flag bits from UF_DISABLED up.
const char *const s_flagNames[] = {"disabled",     "changePassword", "cannotChangePassword", "intruderLockout", "passwordNeverExpires",
                                   "ldapUser",     "syncException",  "closeOtherSessions",   "tokenAuthOnly",   "twoFAExempt",
                                   "twoFAEnforce", "serviceAccount"};
} // namespace

UserDatabaseObject::UserDatabaseObject(uint32_t id, const wchar_t *name)
    : m_id(id), m_guid(uuid::generate()), m_name(Cut(name, MAX_NAME_LENGTH)), m_created(time(nullptr))
{
}

// The column numbers are tied to the order of the query that selected the row: ID, name, rights,
// flags, description, GUID, DN, LDAP ID, creation time, access rules. The modified and deleted
// marks are masked out of the stored flags, so a loaded object does not count as changed or
// deleted.
UserDatabaseObject::UserDatabaseObject(db_handle_t *, db_result_t *result, int row)
    : m_id(DBGetFieldUInt32(result, row, 0)), m_guid(DBGetFieldGUID(result, row, 5)),
      m_name(Cut(DBGetFieldAsString(result, row, 1).cstr(), MAX_NAME_LENGTH)),
      m_description(Cut(DBGetFieldAsString(result, row, 4).cstr(), MAX_DESCRIPTION_LENGTH)),
      m_systemRights(DBGetFieldUInt64(result, row, 2)), m_uiAccessRules(OptionalField(result, row, 9)),
      m_flags(DBGetFieldUInt32(result, row, 3) & ~(UF_MODIFIED | UF_DELETED)), m_ldapDn(OptionalField(result, row, 6)),
      m_ldapId(OptionalField(result, row, 7)), m_created(static_cast<time_t>(DBGetFieldInt64(result, row, 8)))
{
}

const wchar_t *UserDatabaseObject::getCustomAttribute(const wchar_t *name) const
{
   auto attribute = m_customAttributes.find(name);
   return (attribute != m_customAttributes.end()) ? attribute->second.c_str() : nullptr;
}

// Base 0 lets the text choose its notation: "16", "0x10" and "020" all give 16. Text that does not
// start with a number gives 0, like a missing attribute.
uint32_t UserDatabaseObject::getAttributeAsUInt32(const wchar_t *name) const
{
   const wchar_t *value = getCustomAttribute(name);
   return (value != nullptr) ? static_cast<uint32_t>(wcstoul(value, nullptr, 0)) : 0;
}

// The cut comes before the comparison, so a name that differs from the current one only after its
// 63rd character changes nothing. After a real change the name index still has the old key until
// ReindexUserDBObjectNameLocked moves it.
void UserDatabaseObject::setName(const wchar_t *name)
{
   std::wstring value = Cut(name, MAX_NAME_LENGTH);
   if (value != m_name)
   {
      m_name = value;
      setModified();
   }
}

void UserDatabaseObject::setDescription(const wchar_t *description)
{
   std::wstring value = Cut(description, MAX_DESCRIPTION_LENGTH);
   if (value != m_description)
   {
      m_description = value;
      setModified();
   }
}

void UserDatabaseObject::setSystemRights(uint64_t rights)
{
   if (m_id == 0 || rights == m_systemRights)
      return;
   m_systemRights = rights;
   setModified();
}

// Marks the object modified only if at least one of the bits was missing: adding 0x3 to 0x1 counts
// as a change, adding 0x1 to 0x3 does not.
void UserDatabaseObject::addFlags(uint32_t flags)
{
   if ((m_flags & flags) != flags)
      m_flags |= flags | UF_MODIFIED;
}

// One matching bit is enough for a change: removing 0x3 from 0x1 clears it and marks the object,
// removing 0x2 from 0x1 does nothing.
void UserDatabaseObject::removeFlags(uint32_t flags)
{
   if ((m_flags & flags) != 0)
      m_flags = (m_flags & ~flags) | UF_MODIFIED;
}

// UnindexLdapIdentityLocked finds the index entries by the object's current DN and ID, so it has
// to run before this call; afterwards the old keys could no longer be found through the object.
void UserDatabaseObject::setLdapIdentity(const std::wstring &dn, const std::optional<std::wstring> &id)
{
   if (m_ldapDn == dn && m_ldapId == id)
      return;
   m_ldapDn = dn;
   m_ldapId = id;
   setModified();
}

// A null name is ignored and a null value is stored as empty text. The object is marked modified
// even when the value is the same.
void UserDatabaseObject::setCustomAttribute(const wchar_t *name, const wchar_t *value)
{
   if (name == nullptr)
      return;
   m_customAttributes[name] = (value != nullptr) ? value : L"";
   setModified();
}

// Clears every client-changeable bit, then takes from newFlags those this object allows. Other
// bits, whatever the client sends, keep their value. The object is not marked modified here; the
// callers do that.
void UserDatabaseObject::setFlagsFromClient(uint32_t newFlags)
{
   uint32_t allowed = (m_id == 0)                ? UF_CLIENT_CHANGEABLE_SYSTEM
                      : (m_id == GROUP_EVERYONE) ? UF_CLIENT_CHANGEABLE_EVERYONE
                                                 : UF_CLIENT_CHANGEABLE;
   m_flags = (m_flags & ~UF_CLIENT_CHANGEABLE) | (newFlags & allowed);
}

bool UserDatabaseObject::loadCustomAttributes(db_handle_t *hdb)
{
   wchar_t query[128];
   swprintf(query, 128, L"SELECT attr_name,attr_value FROM userdb_custom_attributes WHERE object_id=%u", m_id);
   return DBReadRows(DBSelect(hdb, query), [this](db_result_t *result, int row)
                     { m_customAttributes[DBGetFieldAsString(result, row, 0).cstr()] = DBGetFieldAsString(result, row, 1).cstr(); });
}

// Opens no transaction of its own: a failed insert leaves the old rows deleted unless the caller
// rolls back. With a count of 0 only the deletion runs. The ID is bound once and stays in place
// while bindNext fills parameters 2 and up for each row.
bool ReplaceRows(db_handle_t *hdb, uint32_t id, const wchar_t *deleteQuery, const wchar_t *insertQuery, size_t count,
                 const std::function<void(db_statement_t *)> &bindNext)
{
   db_statement_t *clear = DBPrepare(hdb, deleteQuery);
   if (clear == nullptr)
      return false;
   DBBind(clear, 1, DB_SQLTYPE_INTEGER, id);
   bool success = DBExecute(clear);
   DBFreeStatement(clear);
   if (!success || count == 0)
      return success;

   db_statement_t *insert = DBPrepare(hdb, insertQuery, true);
   if (insert == nullptr)
      return false;
   DBBind(insert, 1, DB_SQLTYPE_INTEGER, id);
   for (size_t i = 0; success && i < count; i++)
   {
      bindNext(insert);
      success = DBExecute(insert);
   }
   DBFreeStatement(insert);
   return success;
}

bool UserDatabaseObject::saveCustomAttributes(db_handle_t *hdb) const
{
   // The lambda moves this iterator on by one per row, and the row count is the size of the map,
   // so it never goes past the end. The bound texts belong to the map, which stays unchanged until
   // the call returns.
   auto attribute = m_customAttributes.begin();
   return ReplaceRows(hdb, m_id, L"DELETE FROM userdb_custom_attributes WHERE object_id=?",
                      L"INSERT INTO userdb_custom_attributes (object_id,attr_name,attr_value) VALUES (?,?,?)", m_customAttributes.size(),
                      [&attribute](db_statement_t *insert)
                      {
                         DBBind(insert, 2, DB_SQLTYPE_VARCHAR, attribute->first.c_str(), DB_BIND_STATIC);
                         DBBind(insert, 3, DB_SQLTYPE_TEXT, attribute->second.c_str(), DB_BIND_STATIC);
                         ++attribute;
                      });
}

// All tables are cleared in one transaction: the first failure stops the loop and rolls back, so
// no object is left with half of its rows gone.
bool UserDatabaseObject::deleteRows(db_handle_t *hdb, const OwnedRows *rows, size_t count) const
{
   if (!DBBegin(hdb))
      return false;
   bool success = true;
   for (size_t i = 0; success && i < count; i++)
   {
      // Only optional tables are checked for existence, and one that does not exist is skipped; a
      // required table that is missing makes the deletion fail.
      if (!rows[i].required && DBIsTableExist(hdb, rows[i].table) == 0)
         continue;
      wchar_t query[256];
      // Table and column names cannot be bound as parameters, so they are put into the text, while
      // the ID is bound.
      swprintf(query, 256, L"DELETE FROM %ls WHERE %ls=?", rows[i].table, rows[i].idColumn);
      db_statement_t *statement = DBPrepare(hdb, query);
      success = (statement != nullptr);
      if (success)
      {
         DBBind(statement, 1, DB_SQLTYPE_INTEGER, m_id);
         success = DBExecute(statement);
         DBFreeStatement(statement);
      }
   }
   if (success)
      return DBCommit(hdb);
   DBRollback(hdb);
   return false;
}

// The caller owns the returned object. The values set with json_object_set_new belong to it and
// need no release of their own.
json_t *UserDatabaseObject::toJson() const
{
   json_t *root = json_object();
   json_object_set_new(root, "id", json_integer(m_id));
   json_object_set_new(root, "guid", json_string_w(m_guid.toString().cstr()));
   json_object_set_new(root, "name", json_string_w(m_name.c_str()));
   json_object_set_new(root, "description", json_string_w(m_description.c_str()));
   // JSON integers are signed, so rights with the top bit set appear negative; the cast back in
   // modifyFromJson restores the same 64 bits.
   json_object_set_new(root, "systemRights", json_integer(static_cast<json_int_t>(m_systemRights)));
   json_object_set_new(root, "uiAccessRules", OptionalJson(m_uiAccessRules));
   json_t *flags = json_object();
   // Position in the name table is the bit: index 3, "intruderLockout", tests UF_DISABLED << 3. A
   // name inserted in the middle would shift the meaning of all after it.
   for (size_t i = 0; i < countof(s_flagNames); i++)
      json_object_set_new(flags, s_flagNames[i], json_boolean(m_flags & (UF_DISABLED << i)));
   json_object_set_new(root, "flags", flags);
   json_t *attributes = json_object();
   for (const auto &[name, value] : m_customAttributes)
   {
      char *utf8Name = UTF8StringFromWideString(name.c_str());
      json_object_set_new(attributes, utf8Name, json_string_w(value.c_str()));
      MemFree(utf8Name);
   }
   json_object_set_new(root, "attributes", attributes);
   json_object_set_new(root, "ldapDn", OptionalJson(m_ldapDn));
   json_object_set_new(root, "ldapId", OptionalJson(m_ldapId));
   json_object_set_new(root, "created", json_integer(static_cast<json_int_t>(m_created)));
   return root;
}

// Members that are absent or of the wrong type leave the object as it is; a null for uiAccessRules
// therefore keeps the rules, while an empty string empties them. The object is marked modified in
// any case, and a new name needs the name index moved by the caller.
uint32_t UserDatabaseObject::modifyFromJson(const json_t *constJson)
{
   json_t *json = const_cast<json_t *>(constJson);
   json_t *name = json_object_get(json, "name");
   if (json_is_string(name))
      m_name = Cut(json_text_or_empty(name).cstr(), MAX_NAME_LENGTH);
   json_t *description = json_object_get(json, "description");
   if (json_is_string(description))
      m_description = Cut(json_text_or_empty(description).cstr(), MAX_DESCRIPTION_LENGTH);
   if (m_id != 0)
      m_systemRights = static_cast<uint64_t>(json_object_get_integer_or(json, "systemRights", static_cast<int64_t>(m_systemRights)));
   json_t *rules = json_object_get(json, "uiAccessRules");
   if (json_is_string(rules))
      m_uiAccessRules = json_text_or_empty(rules).cstr();

   json_t *flags = json_object_get(json, "flags");
   if (json_is_object(flags))
   {
      // Starts from the current flags so that names missing from the request keep their state. A
      // name that is present sets its bit only for true; any other value clears it.
      // setFlagsFromClient then drops what a client may not change.
      uint32_t newFlags = m_flags;
      for (size_t i = 0; i < countof(s_flagNames); i++)
      {
         json_t *flag = json_object_get(flags, s_flagNames[i]);
         if (flag != nullptr)
            newFlags = json_is_true(flag) ? (newFlags | (UF_DISABLED << i)) : (newFlags & ~(UF_DISABLED << i));
      }
      setFlagsFromClient(newFlags);
   }

   json_t *attributes = json_object_get(json, "attributes");
   if (json_is_object(attributes))
   {
      // The object given replaces the whole set, so attributes it does not name are removed, as
      // are those given as null.
      m_customAttributes.clear();
      const char *key;
      json_t *value;
      json_object_foreach(attributes, key, value)
      {
         if (json_is_null(value))
            continue;
         wchar_t *wideKey = WideStringFromUTF8String(key);
         m_customAttributes[wideKey] = json_text_or_empty(value).cstr();
         MemFree(wideKey);
      }
   }
   setModified();
   return RCC_SUCCESS;
}
