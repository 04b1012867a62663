// Alarm categories on a database made by the creation script: a set read
// back from the tables, the client messages and JSON, refused writes that
// must leave memory as it was, access for users of nested groups, and the
// lookups by name that rules use.
#include "json-dump.h"
#include "registry-test-support.h"

#include <ovcore-events-alarm-categories.h>
#include <ovcore-events.h>
#include <ovcore-kernel-ids.h>
#include <ovcore-security-users.h>

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovrcc.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace
{
// Tells a category without a description from one whose description is empty: the first is stored
// as NULL and has no description field in client messages.
struct CategoryFields
{
   std::wstring name;
   bool hasDescription;
   std::wstring description;
   std::vector<uint32_t> accessList;
};

// An identifier of 0 asks for a new category; any other one changes that category.
OVCPMessage ModifyRequest(uint32_t id, const CategoryFields &f)
{
   OVCPMessage msg;
   msg.setField(VID_CATEGORY_ID, id);
   msg.setField(VID_NAME, f.name.c_str());
   if (f.hasDescription)
      msg.setField(VID_DESCRIPTION, f.description.c_str());
   msg.setFieldFromInt32Array(VID_ALARM_CATEGORY_ACL, f.accessList.size(), f.accessList.data());
   return msg;
}

// The texts are cut to 63 and 255 characters, the lengths a category keeps, so a name of 70
// characters is expected back with 63. A missing description shows as an empty string in JSON. The
// "o" format hands the array over to the object, so it is not released here.
std::string ExpectedJson(uint32_t id, const CategoryFields &f)
{
   json_t *accessControl = json_array();
   for (uint32_t entry : f.accessList)
      json_array_append_new(accessControl, json_integer(entry));
   return Dump(json_pack("{s:I, s:s, s:s, s:o}", "id", static_cast<json_int_t>(id), "name", Narrow(f.name.substr(0, 63).c_str()).c_str(),
                         "description", f.hasDescription ? Narrow(f.description.substr(0, 255).c_str()).c_str() : "", "accessControl",
                         accessControl));
}

// The expectation is not fatal, so after a refusal the test goes on with the returned 0.
uint32_t Modify(uint32_t id, const CategoryFields &f)
{
   uint32_t categoryId = 0;
   EXPECT_EQ(ModifyAlarmCategory(ModifyRequest(id, f), &categoryId), RCC_SUCCESS) << Narrow(f.name.c_str());
   return categoryId;
}

// The identifier is passed beside the JSON, with 0 to create. The result code is returned
// unchecked, since several callers expect a refusal.
uint32_t ModifyFromJson(uint32_t id, const char *text, uint32_t *categoryId)
{
   json_t *json = json_loads(text, 0, nullptr);
   uint32_t rcc = ModifyAlarmCategoryFromJson(id, json, categoryId);
   json_decref(json);
   return rcc;
}

std::string CategoryJson(uint32_t id)
{
   return Dump(GetAlarmCategoryAsJson(id));
}

std::wstring Stored(const std::wstring &query)
{
   return QueryValue(query.c_str());
}

// Returns the number of stored entries as text, such as L"2", and not the users themselves.
std::wstring StoredAccessList(uint32_t id)
{
   return Stored(L"SELECT count(*) FROM alarm_category_acl WHERE category_id=" + std::to_wstring(id));
}

// The codes and categories of the CMD_ALARM_CATEGORY_UPDATE messages sent.
std::vector<std::pair<int, uint32_t>> CategoryNotices(RecordingClient &client)
{
   std::vector<std::pair<int, uint32_t>> notices;
   for (const std::shared_ptr<OVCPMessage> &msg : client.messages())
   {
      // Other messages the client got are skipped. In these tests code 30 follows a creation or a
      // change, and 31 a deletion.
      if (msg->getCode() == CMD_ALARM_CATEGORY_UPDATE)
         notices.emplace_back(msg->getFieldAsInt16(VID_NOTIFICATION_CODE), msg->getFieldAsUInt32(VID_LIST_BASE));
   }
   return notices;
}

class AlarmCategories : public testing::Test
{
 protected:
   // Done once for the suite, before the first category needs an identifier.
   static void SetUpTestSuite() { ASSERT_TRUE(InitIdTable()); }
   void SetUp() override
   {
      // Loading from the emptied tables also empties the registry, so no category is left over
      // from the test before.
      ClearTables({L"alarm_categories", L"alarm_category_acl"});
      LoadAlarmCategories();
   }

   // A member of the fixture, so each test starts with a new client and no recorded messages.
   RecordingClient m_client;
};

TEST_F(AlarmCategories, ASetRoundTripsThroughTablesMessagesAndJson)
{
   // The rows cover two names that differ just in letter case, a missing and an empty description,
   // texts longer than the limits, letters outside ASCII, quotes that SQL must escape, and lists
   // from none to eleven entries with groups among them.
   std::vector<CategoryFields> set = {
       {L"Network", true, L"Links and routers", {}},
       {L"network", false, L"", {1}},
       {std::wstring(70, L'n'), true, std::wstring(300, L'd'), {1, 2, GROUP_EVERYONE}},
       {L"\u00dcberwachung \u2713", true, L"", {GROUP_FLAG | 7, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49}},
       {L"Storage", true, L"Disks 'and' \"arrays\"", {5}},
   };
   std::map<uint32_t, CategoryFields> created;
   for (const CategoryFields &f : set)
   {
      uint32_t id = Modify(0, f);
      ASSERT_NE(id, 0u);
      created[id] = f;
      EXPECT_EQ(CategoryJson(id), ExpectedJson(id, f));
   }
   // The map runs in order of identifier while notices come in order of creation, so this
   // comparison also needs new identifiers to rise.
   std::vector<std::pair<int, uint32_t>> expectedNotices;
   for (const auto &entry : created)
      expectedNotices.emplace_back(30, entry.first);
   EXPECT_EQ(CategoryNotices(m_client), expectedNotices);
   // The second identifier belongs to "network", the one row without a description.
   EXPECT_EQ(
       Stored(L"SELECT count(*) FROM alarm_categories WHERE descr IS NULL AND id=" + std::to_wstring(std::next(created.begin())->first)),
       L"1")
       << "no description is stored as NULL";

   const std::string all = Dump(GetAlarmCategoriesAsJson());
   // Replaces what is in memory by what was saved, so a value kept just in memory would show up as
   // a difference.
   LoadAlarmCategories();
   EXPECT_EQ(Dump(GetAlarmCategoriesAsJson()), all) << "read back from the tables";

   // The list a client gets, sent back as change requests, changes nothing.
   OVCPMessage list;
   GetAlarmCategories(&list);
   m_client.sendMessage(list);
   // Reads the list back as the client recorded it, which is the last message because nothing is
   // sent after it.
   std::shared_ptr<OVCPMessage> received = m_client.messages().back();
   ASSERT_EQ(received->getFieldAsUInt32(VID_NUM_ELEMENTS), set.size());
   // A category takes ten field numbers: the identifier at the base, then the name, the
   // description and the access list at offsets 1 to 3. Five categories give bases at offsets 0,
   // 10, 20, 30 and 40.
   for (uint32_t base = VID_LIST_BASE; base < VID_LIST_BASE + 10 * set.size(); base += 10)
   {
      uint32_t id = received->getFieldAsUInt32(base);
      ASSERT_EQ(created.count(id), 1u);
      EXPECT_EQ(received->isFieldExist(base + 2), created[id].hasDescription);
      OVCPMessage request;
      request.setField(VID_CATEGORY_ID, id);
      wchar_t text[1024];
      // The name is put into the request before the buffer is used again for the description.
      request.setField(VID_NAME, received->getFieldAsString(base + 1, text, 1024));
      if (received->isFieldExist(base + 2))
         request.setField(VID_DESCRIPTION, received->getFieldAsString(base + 2, text, 1024));
      // Offers room for 64 entries, then shrinks to the number received; the longest list in the
      // set has eleven.
      std::vector<uint32_t> accessList(64);
      accessList.resize(received->getFieldAsInt32Array(base + 3, accessList.size(), accessList.data()));
      request.setFieldFromInt32Array(VID_ALARM_CATEGORY_ACL, accessList.size(), accessList.data());
      uint32_t changedId = 0;
      ASSERT_EQ(ModifyAlarmCategory(request, &changedId), RCC_SUCCESS);
      EXPECT_EQ(changedId, id);
   }
   EXPECT_EQ(Dump(GetAlarmCategoriesAsJson()), all);

   // Each category's JSON creates an equal one under a new identifier.
   for (const auto &entry : created)
   {
      json_t *json = GetAlarmCategoryAsJson(entry.first);
      uint32_t copyId = 0;
      // The JSON still carries the old identifier, but the 0 passed beside it decides, so a new
      // category is made.
      ASSERT_EQ(ModifyAlarmCategoryFromJson(0, json, &copyId), RCC_SUCCESS);
      EXPECT_NE(copyId, entry.first);
      // Puts the new identifier into the source JSON, so the comparison covers the remaining
      // members.
      json_object_set_new(json, "id", json_integer(copyId));
      EXPECT_EQ(CategoryJson(copyId), Dump(json));
   }
   LoadAlarmCategories();
   json_t *reloaded = GetAlarmCategoriesAsJson();
   // Five originals and five copies: ten categories come back from the tables.
   EXPECT_EQ(json_array_size(reloaded), 2 * set.size());
   json_decref(reloaded);
}

TEST_F(AlarmCategories, JsonChangesOnlyWhatItCarries)
{
   uint32_t id = Modify(0, {L"Power", true, L"UPS and PDUs", {3, 4}});
   // The cases run in order on one category, so each expects what the earlier ones left. The first
   // list keeps 5 and 8 because entries that are not integers are skipped. A value of the wrong
   // type changes nothing, null clears the description and an empty array clears the list. Without
   // a usable name the whole change is refused, so "lost" is not taken over.
   struct
   {
      const char *change;
      uint32_t rcc;
      const char *description;
      std::vector<uint32_t> accessList;
   } cases[] = {
       {R"({"name": "Power", "accessControl": [5, "6", 7.5, 8]})", RCC_SUCCESS, "UPS and PDUs", {5, 8}},
       {R"({"name": "Power", "description": 12, "accessControl": {}})", RCC_SUCCESS, "UPS and PDUs", {5, 8}},
       {R"({"name": "Power", "description": null})", RCC_SUCCESS, "", {5, 8}},
       {R"({"name": "Power", "description": "Feeds", "accessControl": []})", RCC_SUCCESS, "Feeds", {}},
       {R"({"name": ""})", RCC_CATEGORY_NAME_EMPTY, "Feeds", {}},
       {R"({"name": 5, "description": "lost"})", RCC_CATEGORY_NAME_EMPTY, "Feeds", {}},
       {R"({"description": "lost"})", RCC_CATEGORY_NAME_EMPTY, "Feeds", {}},
   };
   for (const auto &c : cases)
   {
      uint32_t categoryId = 0;
      EXPECT_EQ(ModifyFromJson(id, c.change, &categoryId), c.rcc) << c.change;
      // The identifier is handed out on success alone; after a refusal the caller's 0 stays.
      EXPECT_EQ(categoryId, (c.rcc == RCC_SUCCESS) ? id : 0u) << c.change;
      std::unique_ptr<AlarmCategory> category = GetAlarmCategory(id);
      EXPECT_EQ(Narrow(category->getDescription().cstr()), c.description) << c.change;
      EXPECT_EQ(category->getAccessList(), c.accessList) << c.change;
   }

   // One variable goes through three refused calls, two for an unknown identifier and one for an
   // empty name, and must still be 0 after them.
   uint32_t untouched = 0;
   EXPECT_EQ(ModifyFromJson(4242, R"({"name": "Ghost"})", &untouched), RCC_INVALID_OBJECT_ID);
   EXPECT_EQ(ModifyAlarmCategory(ModifyRequest(4242, {L"Ghost", false, L"", {}}), &untouched), RCC_INVALID_OBJECT_ID);
   EXPECT_EQ(ModifyAlarmCategory(ModifyRequest(id, {L"", true, L"lost", {}}), &untouched), RCC_CATEGORY_NAME_EMPTY);
   EXPECT_EQ(untouched, 0u);
   EXPECT_FALSE(IsValidAlarmCategory(4242));
   EXPECT_EQ(GetAlarmCategory(4242), nullptr);
   EXPECT_EQ(GetAlarmCategoryAsJson(4242), nullptr);
}

TEST_F(AlarmCategories, AccessListsGrantNamedUsersAndMembersOfNestedGroups)
{
   uint32_t alice, bob, operators, nightShift;
   ASSERT_EQ(CreateNewUser(L"cat-alice", false, &alice), RCC_SUCCESS);
   ASSERT_EQ(CreateNewUser(L"cat-bob", false, &bob), RCC_SUCCESS);
   ASSERT_EQ(CreateNewUser(L"cat-operators", true, &operators), RCC_SUCCESS);
   ASSERT_EQ(CreateNewUser(L"cat-night-shift", true, &nightShift), RCC_SUCCESS);
   // The night shift group becomes a member of the operators and alice a member of the night
   // shift, so she reaches the operators through two steps. Bob belongs to neither.
   UpdateUserGroupMembership(nightShift, 1, &operators);
   UpdateUserGroupMembership(alice, 1, &nightShift);

   uint32_t nobody = Modify(0, {L"Nobody", false, L"", {}});
   uint32_t aliceOnly = Modify(0, {L"Alice only", false, L"", {alice}});
   uint32_t operatorsOnly = Modify(0, {L"Operators", false, L"", {operators}});
   uint32_t everyone = Modify(0, {L"Everyone", false, L"", {bob, GROUP_EVERYONE}});
   // An empty list grants nobody, not even user 0, and an unknown category is denied. For
   // "Everyone", bob is named in the list and alice gets in through GROUP_EVERYONE.
   struct
   {
      uint32_t user;
      uint32_t category;
      bool granted;
   } cases[] = {
       {alice, nobody, false},      {0, nobody, false},    {alice, aliceOnly, true}, {bob, aliceOnly, false}, {alice, operatorsOnly, true},
       {bob, operatorsOnly, false}, {bob, everyone, true}, {alice, everyone, true},  {alice, 4242, false},
   };
   for (const auto &c : cases)
      EXPECT_EQ(CheckAlarmCategoryAccess(c.user, c.category), c.granted) << c.user << " on " << c.category;

   m_client.clear();
   // Names alice twice, so a removal that stopped at her first entry would leave her in the list.
   uint32_t twice = Modify(0, {L"Twice", false, L"", {alice, bob, alice}});
   // Drops the notice of the creation, so that those checked below come from the removal.
   m_client.clear();
   RemoveUserFromAlarmCategories(alice);
   EXPECT_FALSE(CheckAlarmCategoryAccess(alice, aliceOnly));
   EXPECT_TRUE(CheckAlarmCategoryAccess(alice, operatorsOnly)) << "groups stay";
   EXPECT_EQ(GetAlarmCategory(twice)->getAccessList(), std::vector<uint32_t>{bob});
   EXPECT_EQ(StoredAccessList(aliceOnly), L"0");
   EXPECT_EQ(StoredAccessList(twice), L"1");
   // Two notices, not three: the operators category names just the group, so it is not changed.
   EXPECT_EQ(CategoryNotices(m_client), (std::vector<std::pair<int, uint32_t>>{{30, aliceOnly}, {30, twice}}));
}

TEST_F(AlarmCategories, ADeletedUserLeavesTheAccessLists)
{
   uint32_t carol;
   ASSERT_EQ(CreateNewUser(L"cat-carol", false, &carol), RCC_SUCCESS);
   uint32_t carolOnly = Modify(0, {L"Carol only", false, L"", {carol}});
   ASSERT_TRUE(CheckAlarmCategoryAccess(carol, carolOnly));
   // Goes through the user database and not through the categories, which shows that deleting a
   // user cleans the access lists by itself.
   DeleteUserDatabaseObject(carol);
   EXPECT_FALSE(CheckAlarmCategoryAccess(carol, carolOnly));
   EXPECT_EQ(StoredAccessList(carolOnly), L"0");
}

TEST_F(AlarmCategories, RefusedWritesLeaveMemoryAndTablesAsTheyWere)
{
   uint32_t id = Modify(0, {L"Kept", true, L"As it was", {1, 2}});
   const std::string kept = Dump(GetAlarmCategoriesAsJson());
   m_client.clear();
   {
      // The table refuses this name while the object lives, and the block ends the refusal before
      // the next step. A creation, a change and a creation from JSON all have to report the
      // database failure.
      RefusedValue refusedName(L"alarm_categories", L"name", L"'Refused'");
      uint32_t categoryId = 0;
      EXPECT_EQ(ModifyAlarmCategory(ModifyRequest(0, {L"Refused", false, L"", {}}), &categoryId), RCC_DB_FAILURE);
      EXPECT_EQ(ModifyAlarmCategory(ModifyRequest(id, {L"Refused", false, L"", {}}), &categoryId), RCC_DB_FAILURE);
      EXPECT_EQ(ModifyFromJson(0, R"({"name": "Refused"})", &categoryId), RCC_DB_FAILURE);
      EXPECT_EQ(categoryId, 0u);
      EXPECT_EQ(CreateAlarmCategory(L"Refused", L"From a rule"), 0u) << "a failed save is reported";
   }
   {
      // Here the category's own row is acceptable and the failure comes from an access list entry,
      // so the new name and the removal of the old entries must both be undone.
      RefusedValue refusedMember(L"alarm_category_acl", L"user_id", L"4242");
      uint32_t categoryId = 0;
      EXPECT_EQ(ModifyAlarmCategory(ModifyRequest(id, {L"Changed", true, L"Changed", {4242}}), &categoryId), RCC_DB_FAILURE);
      EXPECT_EQ(Stored(L"SELECT name FROM alarm_categories WHERE id=" + std::to_wstring(id)), L"Kept") << "the row change is rolled back";
      EXPECT_EQ(StoredAccessList(id), L"2");
   }
   {
      // Refuses the deletion of access list rows; the category's row has to survive as well.
      RefusedDeletion refused(L"alarm_category_acl");
      EXPECT_EQ(DeleteAlarmCategory(id), RCC_DB_FAILURE);
      EXPECT_EQ(Stored(L"SELECT count(*) FROM alarm_categories"), L"1") << "both deletions are rolled back";
   }
   // Compares the registry after all the refused writes with its state before them; the empty
   // notice list shows that clients heard of none of them.
   EXPECT_EQ(Dump(GetAlarmCategoriesAsJson()), kept);
   EXPECT_EQ(FindAlarmCategoryByName(L"Refused"), 0u);
   EXPECT_TRUE(CategoryNotices(m_client).empty());

   {
      TableAway away(L"alarm_categories");
      LoadAlarmCategories();
   }
   EXPECT_EQ(Dump(GetAlarmCategoriesAsJson()), kept) << "a failed load keeps the registry";
   {
      // Losing this table is treated differently from losing the main one: the categories still
      // load, but with empty lists, so no user gets access through them.
      TableAway away(L"alarm_category_acl");
      LoadAlarmCategories();
   }
   EXPECT_TRUE(GetAlarmCategory(id)->getAccessList().empty()) << "without access lists every category loads with none";
}

TEST_F(AlarmCategories, RulesFindCategoriesByExactNameAndCreateThem)
{
   uint32_t upper = Modify(0, {L"Network", true, L"Links", {}});
   uint32_t lower = Modify(0, {L"network", false, L"", {}});
   EXPECT_EQ(FindAlarmCategoryByName(L"Network"), upper);
   EXPECT_EQ(FindAlarmCategoryByName(L"network"), lower);
   // Matching is exact, so a third spelling finds neither of the two categories.
   EXPECT_EQ(FindAlarmCategoryByName(L"NETWORK"), 0u);

   // Returns the identifier of the category it changed, or 0 when the name is unknown. The table
   // keeps L"Links", so loading the categories again would bring the old text back.
   EXPECT_EQ(UpdateAlarmCategoryDescriptionByName(L"Network", L"Imported"), upper);
   EXPECT_EQ(UpdateAlarmCategoryDescriptionByName(L"NETWORK", L"Imported"), 0u);
   EXPECT_STREQ(GetAlarmCategory(upper)->getDescription().cstr(), L"Imported");
   EXPECT_EQ(Stored(L"SELECT descr FROM alarm_categories WHERE id=" + std::to_wstring(upper)), L"Links") << "in memory only";

   m_client.clear();
   // Unlike the change of a description by name, this saves the category and tells the clients. It
   // returns 0 when the save fails.
   uint32_t created = CreateAlarmCategory(L"Power", L"From a rule");
   ASSERT_NE(created, 0u);
   EXPECT_EQ(Stored(L"SELECT descr FROM alarm_categories WHERE id=" + std::to_wstring(created)), L"From a rule");
   EXPECT_EQ(FindAlarmCategoryByName(L"Power"), created);
   EXPECT_EQ(CategoryNotices(m_client), (std::vector<std::pair<int, uint32_t>>{{30, created}}));

   m_client.clear();
   // An unknown identifier is refused without a notice, so the list checked at the end holds just
   // the real deletion.
   EXPECT_EQ(DeleteAlarmCategory(4242), RCC_INVALID_OBJECT_ID);
   ASSERT_EQ(DeleteAlarmCategory(created), RCC_SUCCESS);
   EXPECT_FALSE(IsValidAlarmCategory(created));
   EXPECT_EQ(Stored(L"SELECT count(*) FROM alarm_categories WHERE id=" + std::to_wstring(created)), L"0");
   EXPECT_EQ(CategoryNotices(m_client), (std::vector<std::pair<int, uint32_t>>{{31, created}}));
}
} // namespace
