// Alarm categories: named groups of alarms with an access list of users and
// groups that may see them, kept in one registry in memory and in tables
// alarm_categories and alarm_category_acl. Rules name the categories of the
// alarms they raise by identifier; every change reaches the client sessions
// as CMD_ALARM_CATEGORY_UPDATE.
//
// Thread-safety: any thread. One writer-preferring reader/writer lock guards
// the registry, which owns its categories; a change is made on a copy that
// replaces the registered category only once it is saved (and a new one
// enters only then), so a failed save leaves memory as it was. Saving and the
// client notice happen under the write lock, so readers see a category only
// whole. Callers get copies, never the registered category.
#pragma once

#include <ovsharedstring.h>

#include <jansson.h>

#include <cstdint>
#include <memory>
#include <vector>

class OVCPMessage;

#define MAX_ALARM_CATEGORY_NAME 64
#define MAX_ALARM_CATEGORY_DESCRIPTION 256

class AlarmCategory
{
 public:
   explicit AlarmCategory(uint32_t id);
   AlarmCategory(uint32_t id, const wchar_t *name, const wchar_t *description);
   AlarmCategory(uint32_t id, const SharedString &name, const SharedString &description, std::vector<uint32_t> accessList);

   uint32_t getId() const { return m_id; }
   // Null when none is set.
   const SharedString &getName() const { return m_name; }
   const SharedString &getDescription() const { return m_description; }
   const std::vector<uint32_t> &getAccessList() const { return m_accessList; }

   void setDescription(const wchar_t *description);
   // False when the user was not on the list.
   bool removeFromAccessList(uint32_t userId);

   void fillMessage(OVCPMessage *msg, uint32_t base) const;
   // Name, description and access list as a client sends them.
   void modifyFromMessage(const OVCPMessage &msg);
   // Only the members present with a fitting type; a null description clears it.
   void updateFromJson(const json_t *json);
   json_t *toJson() const;
   // The row and its access list rows in one transaction; false, with
   // nothing written, when a statement fails.
   bool saveToDatabase() const;
   // Whether the list names the user, or a group the user belongs to.
   bool checkAccess(uint32_t userId) const;

 private:
   uint32_t m_id;
   SharedString m_name;
   SharedString m_description;
   std::vector<uint32_t> m_accessList;
};

// LoadAlarmCategories (ovcore-events.h) fills the registry at activation.

// VID_NUM_ELEMENTS, then each category from VID_LIST_BASE, ten fields each.
void GetAlarmCategories(OVCPMessage *msg);
json_t *GetAlarmCategoriesAsJson();
// Null when the category does not exist.
json_t *GetAlarmCategoryAsJson(uint32_t id);
// Null when the category does not exist.
std::unique_ptr<AlarmCategory> GetAlarmCategory(uint32_t id);
bool IsValidAlarmCategory(uint32_t id);

// Create (VID_CATEGORY_ID 0) or change a category from a client request, or
// from JSON (id 0 creates); the category's identifier goes to *categoryId on
// success. Client result codes: RCC_CATEGORY_NAME_EMPTY, RCC_INVALID_OBJECT_ID,
// RCC_DB_FAILURE (memory unchanged), RCC_INTERNAL_ERROR (no identifier left).
uint32_t ModifyAlarmCategory(const OVCPMessage &msg, uint32_t *categoryId);
uint32_t ModifyAlarmCategoryFromJson(uint32_t id, const json_t *json, uint32_t *categoryId);
// Deletes the rows, then the registered category. The caller checks first
// that no rule uses it.
uint32_t DeleteAlarmCategory(uint32_t id);

// False for an unknown category.
bool CheckAlarmCategoryAccess(uint32_t userId, uint32_t categoryId);
// Takes a deleted user off every access list; a category whose save fails
// keeps the user.
void RemoveUserFromAlarmCategories(uint32_t userId);

// The identifier of the first category, by identifier, whose name is the
// text exactly (letter case counts); 0 when none.
uint32_t FindAlarmCategoryByName(const wchar_t *name);
// Changes the description in memory only; the category's identifier, 0
// when no category has the name.
uint32_t UpdateAlarmCategoryDescriptionByName(const wchar_t *name, const wchar_t *description);
// A new saved category; 0 when no identifier is left or the save fails,
// which leaves the registry without it.
uint32_t CreateAlarmCategory(const wchar_t *name, const wchar_t *description);
