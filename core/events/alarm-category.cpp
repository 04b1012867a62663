// An alarm category: its texts cut to their columns, its message, JSON and row with its access
// list saved in one transaction, and whether a user or one of the user's groups may see it.
#include "ovcore-events-alarm-categories.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-security-users.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovdb.h>
#include <ovjson.h>

#include <algorithm>

// Texts are cut to their columns when they come in, so memory holds what a
// reload would give.
static SharedString CutCategoryText(const wchar_t *text, size_t size)
{
   if (text == nullptr)
      return SharedString();
   // The size counts the terminating null, so the longest text kept is size - 1 characters. With
   // size 5, "abcd" stays whole and "abcde" becomes "abcd".
   size_t length = wcslen(text);
   return (length < size) ? SharedString(text) : SharedString(String(text, size - 1));
}

// The field comes back as an allocated string of full length, which is freed once the cut copy
// exists. A missing text gives a null value.
static SharedString CategoryMessageText(const OVCPMessage &msg, uint32_t fieldId, size_t size)
{
   wchar_t *text = msg.getFieldAsString(fieldId);
   SharedString value = CutCategoryText(text, size);
   MemFree(text);
   return value;
}

AlarmCategory::AlarmCategory(uint32_t id) : m_id(id) {}

AlarmCategory::AlarmCategory(uint32_t id, const wchar_t *name, const wchar_t *description)
    : m_id(id), m_name(CutCategoryText(name, MAX_ALARM_CATEGORY_NAME)),
      m_description(CutCategoryText(description, MAX_ALARM_CATEGORY_DESCRIPTION))
{
}

// Stores the texts as they are given, without cutting; the loader passes what it read from the
// columns themselves.
AlarmCategory::AlarmCategory(uint32_t id, const SharedString &name, const SharedString &description, std::vector<uint32_t> accessList)
    : m_id(id), m_name(name), m_description(description), m_accessList(std::move(accessList))
{
}

void AlarmCategory::setDescription(const wchar_t *description)
{
   m_description = CutCategoryText(description, MAX_ALARM_CATEGORY_DESCRIPTION);
}

bool AlarmCategory::removeFromAccessList(uint32_t userId)
{
   // std::remove moves the entries to keep to the front and returns where they end, so an
   // unchanged end means the user was not listed. Repeated entries for the user all go at once.
   auto end = std::remove(m_accessList.begin(), m_accessList.end(), userId);
   if (end == m_accessList.end())
      return false;
   m_accessList.erase(end, m_accessList.end());
   return true;
}

// Uses base to base + 3 for identifier, name, description and access list. Null texts are left out
// of the message, so a reader has to cope with those fields missing.
void AlarmCategory::fillMessage(OVCPMessage *msg, uint32_t base) const
{
   msg->setField(base, m_id);
   if (!m_name.isNull())
      msg->setField(base + 1, m_name.cstr());
   if (!m_description.isNull())
      msg->setField(base + 2, m_description.cstr());
   msg->setFieldFromInt32Array(base + 3, m_accessList.size(), m_accessList.data());
}

// Replaces all three parts, unlike updateFromJson: a message without a description clears it, and
// one with an empty access list removes every entry.
void AlarmCategory::modifyFromMessage(const OVCPMessage &msg)
{
   m_name = CategoryMessageText(msg, VID_NAME, MAX_ALARM_CATEGORY_NAME);
   m_description = CategoryMessageText(msg, VID_DESCRIPTION, MAX_ALARM_CATEGORY_DESCRIPTION);
   IntegerArray<uint32_t> accessList = ReadInt32Array(msg, VID_ALARM_CATEGORY_ACL);
   m_accessList.assign(accessList.getBuffer(), accessList.getBuffer() + accessList.size());
}

// Changes only the keys that are present, so a request with just a name keeps the description and
// the access list.
void AlarmCategory::updateFromJson(const json_t *json)
{
   json_t *name = json_object_get(json, "name");
   if (json_is_string(name))
      m_name = CutCategoryText(json_text_or_empty(name).cstr(), MAX_ALARM_CATEGORY_NAME);
   json_t *description = json_object_get(json, "description");
   if (json_is_string(description))
      m_description = CutCategoryText(json_text_or_empty(description).cstr(), MAX_ALARM_CATEGORY_DESCRIPTION);
   else if (json_is_null(description))
      m_description = SharedString();
   json_t *accessControl = json_object_get(json, "accessControl");
   if (json_is_array(accessControl))
   {
      // The array replaces the list rather than adding to it, so [] removes every entry. Elements
      // that are not integers are skipped.
      m_accessList.clear();
      size_t index;
      json_t *entry;
      json_array_foreach(accessControl, index, entry)
      {
         if (json_is_integer(entry))
            m_accessList.push_back(static_cast<uint32_t>(json_integer_value(entry)));
      }
   }
}

json_t *AlarmCategory::toJson() const
{
   json_t *json = json_object();
   json_object_set_new(json, "id", json_integer(m_id));
   json_object_set_new(json, "name", json_string_w(m_name.cstr()));
   json_object_set_new(json, "description", json_string_w(m_description.cstr()));
   json_t *accessControl = json_array();
   for (uint32_t userId : m_accessList)
      json_array_append_new(accessControl, json_integer(userId));
   json_object_set_new(json, "accessControl", accessControl);
   return json;
}

static bool SaveCategoryRow(db_handle_t *hdb, uint32_t id, const SharedString &name, const SharedString &description)
{
   // Both statements take name, description and identifier in the same order, so one set of binds
   // serves either. This is why the insert names its id column last.
   db_statement_t *statement = DBPrepare(hdb, IsDatabaseRecordExist(hdb, L"alarm_categories", L"id", id)
                                                  ? L"UPDATE alarm_categories SET name=?,descr=? WHERE id=?"
                                                  : L"INSERT INTO alarm_categories (name,descr,id) VALUES (?,?,?)");
   if (statement == nullptr)
      return false;
   // The static binds point into the caller's strings, which have to stay alive until the
   // statement has run.
   DBBind(statement, 1, DB_SQLTYPE_VARCHAR, name.cstrOrNull(), DB_BIND_STATIC, MAX_ALARM_CATEGORY_NAME - 1);
   DBBind(statement, 2, DB_SQLTYPE_VARCHAR, description.cstrOrNull(), DB_BIND_STATIC, MAX_ALARM_CATEGORY_DESCRIPTION - 1);
   DBBind(statement, 3, DB_SQLTYPE_INTEGER, id);
   bool saved = DBExecute(statement);
   DBFreeStatement(statement);
   return saved;
}

// Deletes the old rows and writes the list anew instead of working out the difference. The
// caller's transaction keeps the deletion from lasting if an insert fails.
static bool SaveCategoryAccessList(db_handle_t *hdb, uint32_t id, const std::vector<uint32_t> &accessList)
{
   if (!ExecuteQueryOnObject(hdb, id, L"DELETE FROM alarm_category_acl WHERE category_id=?"))
      return false;
   if (accessList.empty())
      return true;
   db_statement_t *statement = DBPrepare(hdb, L"INSERT INTO alarm_category_acl (category_id,user_id) VALUES (?,?)", accessList.size() > 1);
   if (statement == nullptr)
      return false;
   bool saved = true;
   // The category stays bound for all rows, and only the user is bound again in the loop, which
   // stops at the first failed insert.
   DBBind(statement, 1, DB_SQLTYPE_INTEGER, id);
   for (auto it = accessList.begin(); saved && (it != accessList.end()); ++it)
   {
      DBBind(statement, 2, DB_SQLTYPE_INTEGER, *it);
      saved = DBExecute(statement);
   }
   DBFreeStatement(statement);
   return saved;
}

// True only after the commit has succeeded; callers rely on this before they replace the
// registered category. If the row or the access list fails, both are rolled back.
bool AlarmCategory::saveToDatabase() const
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   bool saved = DBBegin(hdb);
   if (saved)
   {
      if (SaveCategoryRow(hdb, m_id, m_name, m_description) && SaveCategoryAccessList(hdb, m_id, m_accessList))
         saved = DBCommit(hdb);
      else
      {
         DBRollback(hdb);
         saved = false;
      }
   }
   DBConnectionPoolReleaseConnection(hdb);
   return saved;
}

// An empty list grants access to nobody. The first entry that matches decides, so the order
// affects only how many checks are made.
bool AlarmCategory::checkAccess(uint32_t userId) const
{
   for (uint32_t entry : m_accessList)
   {
      // GROUP_FLAG in an entry marks a group, which is matched by membership; without it the entry
      // has to equal the user's identifier.
      bool granted = ((entry & GROUP_FLAG) != 0) ? CheckUserMembership(userId, entry) : (entry == userId);
      if (granted)
         return true;
   }
   return false;
}
