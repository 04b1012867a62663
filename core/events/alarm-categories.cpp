// The category registry: categories by identifier under one writer-preferring
// lock. Every change works on a copy and replaces the registered category
// only after its rows are saved.
#include "ovcore-events-alarm-categories.h"
#include "ovcore-events.h"
#include "ovcore-kernel-client-notifications.h"
#include "ovcore-kernel-ids.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovdb.h>
#include <ovjson.h>
#include <ovlog.h>
#include <ovmutex.h>
#include <ovrcc.h>

#include <functional>
#include <map>

#define DEBUG_TAG L"alarm"

// Notification codes of CMD_ALARM_CATEGORY_UPDATE.
static const int16_t ALARM_CATEGORY_CHANGED = 30;
static const int16_t ALARM_CATEGORY_DELETED = 31;

// Guards the map and the categories it owns. Functions with Locked in their names expect the
// caller to hold it, and the ones that change the registry need the write side. As waiting writers
// go first, a thread that holds the read side must not ask for it again.
static WritePreferringRWLock s_categoryLock;
// Identifier 0 is kept out of the map: it means a new category in a change request and no match in
// a lookup by name.
static std::map<uint32_t, std::unique_ptr<AlarmCategory>> s_alarmCategories;

// Changes and deletions both go out through here with the same null last argument, so the same
// sessions hear of both.
static void NotifyCategorySessions(const OVCPMessage &msg)
{
   NotifyClientSessions(msg, static_cast<const wchar_t *>(nullptr));
}

// Carries the whole category in the layout of the list reply, so a receiver can read both the same
// way. It is sent with the write lock held.
static void NotifyCategoryChanged(const AlarmCategory &category)
{
   OVCPMessage msg(CMD_ALARM_CATEGORY_UPDATE, 0);
   msg.setField(VID_NOTIFICATION_CODE, ALARM_CATEGORY_CHANGED);
   category.fillMessage(&msg, VID_LIST_BASE);
   NotifyCategorySessions(msg);
}

// Only the identifier is sent, in the field where a change message has it too; the notification
// code tells the two apart.
static void NotifyCategoryDeleted(uint32_t id)
{
   OVCPMessage msg(CMD_ALARM_CATEGORY_UPDATE, 0);
   msg.setField(VID_NOTIFICATION_CODE, ALARM_CATEGORY_DELETED);
   msg.setField(VID_LIST_BASE, id);
   NotifyCategorySessions(msg);
}

// The pointer is owned by the registry and may be used only while the lock is held, since a later
// change replaces the object and a deletion frees it.
static AlarmCategory *FindCategoryLocked(uint32_t id)
{
   auto it = s_alarmCategories.find(id);
   return (it != s_alarmCategories.end()) ? it->second.get() : nullptr;
}

// Walks the map in identifier order, so if categories 3 and 8 share a name, 3 is returned.
// Categories without a name never match.
static AlarmCategory *FindCategoryByNameLocked(const wchar_t *name)
{
   for (const auto &entry : s_alarmCategories)
   {
      if (!entry.second->getName().isNull() && entry.second->getName().equals(name))
         return entry.second.get();
   }
   return nullptr;
}

// Saves the changed copy and puts it in place; false leaves the registry as
// it was.
static bool CommitCategoryLocked(std::unique_ptr<AlarmCategory> changed)
{
   if (!changed->saveToDatabase())
      return false;
   // Sessions are told before the map is updated, but the write lock is still held, so a client
   // that asks for the category at once waits and then gets the new state.
   NotifyCategoryChanged(*changed);
   // std::move is only a cast here; the pointer changes hands in the assignment, after getId() has
   // been read. The assignment also frees the previous category, so pointers to it are dead from
   // here on.
   s_alarmCategories[changed->getId()] = std::move(changed);
   return true;
}

// Reads the whole table in one query and groups the users by category, which saves a query for
// each category during loading.
static std::map<uint32_t, std::vector<uint32_t>> LoadCategoryAccessLists(db_handle_t *hdb)
{
   std::map<uint32_t, std::vector<uint32_t>> accessLists;
   db_result_t *result = DBSelect(hdb, L"SELECT category_id,user_id FROM alarm_category_acl ORDER BY category_id");
   if (result == nullptr)
      return accessLists;
   int count = DBGetNumRows(result);
   for (int row = 0; row < count; row++)
      accessLists[DBGetFieldUInt32(result, row, 0)].push_back(DBGetFieldUInt32(result, row, 1));
   DBFreeResult(result);
   return accessLists;
}

// Both queries run before the write lock is taken, so readers are not held up by the database. If
// the category query fails, the registry keeps what it had.
bool LoadAlarmCategories()
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   std::map<uint32_t, std::vector<uint32_t>> accessLists = LoadCategoryAccessLists(hdb);
   db_result_t *result = DBSelect(hdb, L"SELECT id,name,descr FROM alarm_categories");
   DBConnectionPoolReleaseConnection(hdb);
   if (result == nullptr)
   {
      ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG, L"Unable to load alarm categories from database");
      return false;
   }
   int count = DBGetNumRows(result);
   s_categoryLock.writeLock();
   s_alarmCategories.clear();
   for (int row = 0; row < count; row++)
   {
      uint32_t id = DBGetFieldUInt32(result, row, 0);
      // A category without access rows gets an empty list, because operator[] creates the missing
      // entry. The list is moved out, as each one is needed once.
      s_alarmCategories[id] = std::make_unique<AlarmCategory>(id, DBGetFieldAsSharedString(result, row, 1),
                                                              DBGetFieldAsSharedString(result, row, 2), std::move(accessLists[id]));
   }
   s_categoryLock.unlock();
   DBFreeResult(result);
   ovlog_debug_tag(DEBUG_TAG, 2, L"%d alarm categories loaded", count);
   return true;
}

void GetAlarmCategories(OVCPMessage *msg)
{
   s_categoryLock.readLock();
   msg->setField(VID_NUM_ELEMENTS, static_cast<uint32_t>(s_alarmCategories.size()));
   uint32_t base = VID_LIST_BASE;
   for (const auto &entry : s_alarmCategories)
   {
      entry.second->fillMessage(msg, base);
      // Each category has a block of ten field identifiers, of which fillMessage uses the first
      // four. The second category thus starts at VID_LIST_BASE + 10 and has its access list at
      // VID_LIST_BASE + 13.
      base += 10;
   }
   s_categoryLock.unlock();
}

json_t *GetAlarmCategoriesAsJson()
{
   json_t *list = json_array();
   s_categoryLock.readLock();
   for (const auto &entry : s_alarmCategories)
      json_array_append_new(list, entry.second->toJson());
   s_categoryLock.unlock();
   return list;
}

// The JSON is built under the lock because it reads the registered category; the caller gets a new
// reference to release, or null for an unknown identifier.
json_t *GetAlarmCategoryAsJson(uint32_t id)
{
   s_categoryLock.readLock();
   const AlarmCategory *category = FindCategoryLocked(id);
   json_t *json = (category != nullptr) ? category->toJson() : nullptr;
   s_categoryLock.unlock();
   return json;
}

// Returns a copy that the caller owns and can read without the lock; it does not follow later
// changes. Null means the identifier is unknown.
std::unique_ptr<AlarmCategory> GetAlarmCategory(uint32_t id)
{
   s_categoryLock.readLock();
   const AlarmCategory *category = FindCategoryLocked(id);
   std::unique_ptr<AlarmCategory> copy = (category != nullptr) ? std::make_unique<AlarmCategory>(*category) : nullptr;
   s_categoryLock.unlock();
   return copy;
}

bool IsValidAlarmCategory(uint32_t id)
{
   s_categoryLock.readLock();
   bool valid = FindCategoryLocked(id) != nullptr;
   s_categoryLock.unlock();
   return valid;
}

// A copy of the category (a new one for id 0) with the change applied,
// saved and registered.
static uint32_t ModifyCategoryLocked(uint32_t id, const std::function<void(AlarmCategory *)> &change, uint32_t *categoryId)
{
   std::unique_ptr<AlarmCategory> changed;
   if (id == 0)
   {
      // An identifier of 0 from the generator means failure. One that was drawn is not given back
      // if the save below fails.
      uint32_t newId = CreateUniqueId(IDG_ALARM_CATEGORY);
      if (newId == 0)
         return RCC_INTERNAL_ERROR;
      changed = std::make_unique<AlarmCategory>(newId);
   }
   else
   {
      const AlarmCategory *category = FindCategoryLocked(id);
      if (category == nullptr)
         return RCC_INVALID_OBJECT_ID;
      changed = std::make_unique<AlarmCategory>(*category);
   }
   // The change runs on an object that is not registered yet, so a failed save needs no undoing in
   // memory.
   change(changed.get());
   // Read now because the commit takes over the pointer, and changed is null after the call.
   uint32_t changedId = changed->getId();
   if (!CommitCategoryLocked(std::move(changed)))
      return RCC_DB_FAILURE;
   *categoryId = changedId;
   return RCC_SUCCESS;
}

// Holds the write lock from the lookup through the save, so two changes of one category cannot
// both start from the same old copy and lose one of the results.
static uint32_t ModifyCategory(uint32_t id, const std::function<void(AlarmCategory *)> &change, uint32_t *categoryId)
{
   s_categoryLock.writeLock();
   uint32_t rcc = ModifyCategoryLocked(id, change, categoryId);
   s_categoryLock.unlock();
   return rcc;
}

uint32_t ModifyAlarmCategory(const OVCPMessage &msg, uint32_t *categoryId)
{
   wchar_t name[MAX_ALARM_CATEGORY_NAME];
   // This buffer serves only the test for an empty name; modifyFromMessage reads the field again.
   // The test comes before the lock, so a request without a name costs no identifier and no
   // database work.
   msg.getFieldAsString(VID_NAME, name, MAX_ALARM_CATEGORY_NAME);
   if (name[0] == 0)
      return RCC_CATEGORY_NAME_EMPTY;
   return ModifyCategory(
       msg.getFieldAsUInt32(VID_CATEGORY_ID), [&msg](AlarmCategory *category) { category->modifyFromMessage(msg); }, categoryId);
}

// The name is required even when only the description or the access list is to change. The
// identifier comes from the caller, and 0 creates a category.
uint32_t ModifyAlarmCategoryFromJson(uint32_t id, const json_t *json, uint32_t *categoryId)
{
   json_t *name = json_object_get(json, "name");
   if (!json_is_string(name) || (json_string_length(name) == 0))
      return RCC_CATEGORY_NAME_EMPTY;
   return ModifyCategory(
       id, [json](AlarmCategory *category) { category->updateFromJson(json); }, categoryId);
}

// Both deletes succeed or neither does, so no access rows are left behind for a category that is
// gone. If the transaction cannot be started, nothing is run.
static bool DeleteCategoryRows(uint32_t id)
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   bool deleted = DBBegin(hdb);
   if (deleted)
   {
      if (ExecuteQueryOnObject(hdb, id, L"DELETE FROM alarm_categories WHERE id=?") &&
          ExecuteQueryOnObject(hdb, id, L"DELETE FROM alarm_category_acl WHERE category_id=?"))
      {
         deleted = DBCommit(hdb);
      }
      else
      {
         DBRollback(hdb);
         deleted = false;
      }
   }
   DBConnectionPoolReleaseConnection(hdb);
   return deleted;
}

// The write lock is held from the check to the removal, so a change saved
// meanwhile cannot bring back the rows the deletion took.
uint32_t DeleteAlarmCategory(uint32_t id)
{
   s_categoryLock.writeLock();
   // The rows go first and the map entry only after their commit, so a database failure leaves the
   // category registered and usable.
   uint32_t rcc = (FindCategoryLocked(id) == nullptr) ? RCC_INVALID_OBJECT_ID : (DeleteCategoryRows(id) ? RCC_SUCCESS : RCC_DB_FAILURE);
   if (rcc == RCC_SUCCESS)
      s_alarmCategories.erase(id);
   s_categoryLock.unlock();
   if (rcc == RCC_SUCCESS)
      NotifyCategoryDeleted(id);
   return rcc;
}

// An unknown category is denied. The group membership check inside checkAccess runs with the read
// lock held, so that code must not call back into functions that take this lock.
bool CheckAlarmCategoryAccess(uint32_t userId, uint32_t categoryId)
{
   s_categoryLock.readLock();
   const AlarmCategory *category = FindCategoryLocked(categoryId);
   bool granted = (category != nullptr) && category->checkAccess(userId);
   s_categoryLock.unlock();
   return granted;
}

void RemoveUserFromAlarmCategories(uint32_t userId)
{
   s_categoryLock.writeLock();
   // The altered copies are collected first and committed after the walk, so the map is not
   // modified while it is being read. Categories that do not list the user are neither saved nor
   // announced.
   std::vector<std::unique_ptr<AlarmCategory>> changed;
   for (const auto &entry : s_alarmCategories)
   {
      auto copy = std::make_unique<AlarmCategory>(*entry.second);
      if (copy->removeFromAccessList(userId))
         changed.push_back(std::move(copy));
   }
   for (auto &category : changed)
   {
      uint32_t id = category->getId();
      // Each category is saved in its own transaction, so one failure does not stop the rest; the
      // failed one still lists the user in memory and in the database.
      if (!CommitCategoryLocked(std::move(category)))
         ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG, L"Unable to save alarm category %u without deleted user %u", id, userId);
   }
   s_categoryLock.unlock();
}

// Returns the identifier rather than a pointer, so nothing the lock guards leaves this function; 0
// means no match.
uint32_t FindAlarmCategoryByName(const wchar_t *name)
{
   s_categoryLock.readLock();
   const AlarmCategory *category = FindCategoryByNameLocked(name);
   uint32_t id = (category != nullptr) ? category->getId() : 0;
   s_categoryLock.unlock();
   return id;
}

uint32_t UpdateAlarmCategoryDescriptionByName(const wchar_t *name, const wchar_t *description)
{
   s_categoryLock.writeLock();
   AlarmCategory *category = FindCategoryByNameLocked(name);
   if (category != nullptr)
      category->setDescription(description);
   uint32_t id = (category != nullptr) ? category->getId() : 0;
   s_categoryLock.unlock();
   return id;
}

uint32_t CreateAlarmCategory(const wchar_t *name, const wchar_t *description)
{
   uint32_t id = CreateUniqueId(IDG_ALARM_CATEGORY);
   if (id == 0)
      return 0;
   s_categoryLock.writeLock();
   // The new category starts with an empty access list, so checkAccess grants it to nobody until a
   // later change adds users or groups.
   bool saved = CommitCategoryLocked(std::make_unique<AlarmCategory>(id, name, description));
   s_categoryLock.unlock();
   if (!saved)
      ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG, L"Unable to save new alarm category \"%ls\"", name);
   return saved ? id : 0;
}
