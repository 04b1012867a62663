// Alarm categories from web clients: created, read, changed and deleted by
// holders of the policy right, each change audited; refused names, unknown
// categories, and a category that a policy rule still assigns.
#include "alarm-api-fixture.h"

#include <ovcore-events-rule.h>
#include <ovcore-security-system-rights.h>

#include <ovcp-fields.h>
#include <ovcp.h>

using AlarmCategoriesTest = AlarmApiTest;

namespace
{
std::string CategoryPath(uint32_t id)
{
   return "/v1/alarm-categories/" + std::to_string(id);
}

// Makes the main chain hold one rule that assigns the category, or none.
void SetMainChainCategoryRule(uint32_t categoryId)
{
   // Left empty for category 0; replacing the chain with an empty list is what removes the rule
   // again.
   SharedObjectArray<EPRule> rules;
   if (categoryId != 0)
   {
      // The rule is built from a message holding only a new GUID and the category list. The list
      // is passed as an array of one element, the parameter itself.
      OVCPMessage msg;
      msg.setField(VID_GUID, uuid::generate());
      msg.setFieldFromInt32Array(VID_ALARM_CATEGORIES, 1, &categoryId);
      rules.add(std::make_shared<EPRule>(msg, L""));
   }
   uint32_t version = 0;
   // The whole chain is replaced, so rules it held before are lost. A failed ASSERT leaves only
   // this helper, and the calling test goes on.
   ASSERT_EQ(GetEventProcessingPolicy()->replaceAllRules(0, rules, false, 0, uuid(), L"test", &version),
             static_cast<uint32_t>(RCC_SUCCESS));
}
} // namespace

TEST_F(AlarmCategoriesTest, ACategoryIsCreatedReadChangedAndDeletedWithItsAuditRecords)
{
   ApiUser admin = NewUser(SYSTEM_ACCESS_EPP);
   int32_t mark = AuditMark();
   // The access list mixes types: of [7,"x",9] the integers 7 and 9 are kept in their order, so
   // the size is 2 and index 1 holds 9.
   ApiReply created =
       Post(admin, "/v1/alarm-categories", R"({"name":"storage","description":"disks and arrays","accessControl":[7,"x",9]})");
   ASSERT_EQ(created.status, 201) << created.body;
   auto id = static_cast<uint32_t>(Integer(created.json.get(), "id"));
   EXPECT_NE(id, 0u);
   EXPECT_EQ(Text(created.json.get(), "name"), "storage");
   json_t *acl = json_object_get(created.json.get(), "accessControl");
   ASSERT_EQ(json_array_size(acl), 2u) << "an element that is no integer is skipped";
   EXPECT_EQ(json_integer_value(json_array_get(acl, 1)), 9);
   // Reads the one record since the mark and fails if there are more, so the mark is taken anew
   // before each change in this test. The object id is 0 because the record of a category belongs
   // to no object.
   AuditRow row = OnlyAuditSince(mark);
   EXPECT_EQ(row.subsystem, L"SYSCFG");
   EXPECT_EQ(row.objectId, 0u);
   EXPECT_EQ(row.userId, admin.id);
   EXPECT_EQ(row.message, L"Alarm category [" + std::to_wstring(id) + L"] created via REST API");

   mark = AuditMark();
   // The access list is replaced, not merged: [7,9] becomes [11], with size 1. A null description
   // is accepted.
   ApiReply changed = Request(admin, "PUT", CategoryPath(id), R"({"name":"storage-2","description":null,"accessControl":[11]})");
   ASSERT_EQ(changed.status, 200) << changed.body;
   EXPECT_EQ(Text(changed.json.get(), "name"), "storage-2");
   EXPECT_EQ(json_array_size(json_object_get(changed.json.get(), "accessControl")), 1u);
   EXPECT_EQ(OnlyAuditSince(mark).message, L"Alarm category [" + std::to_wstring(id) + L"] updated via REST API");

   ApiReply read = Get(admin, CategoryPath(id));
   EXPECT_EQ(read.status, 200);
   EXPECT_EQ(Text(read.json.get(), "name"), "storage-2");
   // Categories made by other tests may be in the list too, so only the presence of this id is
   // checked, not the size.
   EXPECT_EQ(ids(Get(admin, "/v1/alarm-categories").json.get()).count(id), 1u);

   mark = AuditMark();
   EXPECT_EQ(Request(admin, "DELETE", CategoryPath(id)).status, 204);
   EXPECT_EQ(OnlyAuditSince(mark).message, L"Alarm category [" + std::to_wstring(id) + L"] deleted via REST API");
   EXPECT_EQ(Get(admin, CategoryPath(id)).status, 404);
   // Checks the server's own category lookup besides the API's 404.
   EXPECT_FALSE(IsValidAlarmCategory(id));
}

TEST_F(AlarmCategoriesTest, ACategoryThatARuleAssignsIsNotDeleted)
{
   ApiUser admin = NewUser(SYSTEM_ACCESS_EPP);
   uint32_t id = Category("in-use", {});
   // The rule must be in place before the deletion is tried; it is the only thing that sets this
   // category apart from the one deleted in the test above.
   SetMainChainCategoryRule(id);
   // Taken after the category and the rule are set up, so that only the refused request could add
   // a record.
   int32_t mark = AuditMark();
   ApiReply refused = Request(admin, "DELETE", CategoryPath(id));
   EXPECT_EQ(refused.status, 409);
   EXPECT_EQ(Reason(refused), "Alarm category is in use by one or more event processing policy rules");
   EXPECT_TRUE(IsValidAlarmCategory(id));
   EXPECT_TRUE(AuditSince(mark).empty());
   // Takes the rule out so that the same request now succeeds, which shows that the rule alone
   // held the category. It also keeps the rule from staying in the policy, which outlives this
   // test.
   SetMainChainCategoryRule(0);
   EXPECT_EQ(Request(admin, "DELETE", CategoryPath(id)).status, 204);
}

TEST_F(AlarmCategoriesTest, RefusedRequestsChangeNothing)
{
   ApiUser admin = NewUser(SYSTEM_ACCESS_EPP);
   // Seeing all alarms does not include their categories: even the list is refused to this user.
   ApiUser plain = NewUser(SYSTEM_ACCESS_VIEW_ALL_ALARMS);
   uint32_t id = Category("kept", {});
   // The reasons differ by method: POST tells a missing or non-text name from an empty one, while
   // PUT reports a missing name as empty. Identifier 0 is invalid and gives 400; 999999 is well
   // formed but unknown and gives 404.
   ExpectRefusedWithoutRecord(
       {{"list without the policy right", plain, "GET", "/v1/alarm-categories", "", 403, ""},
        {"change without the policy right", plain, "PUT", CategoryPath(id), R"({"name":"x"})", 403, ""},
        {"create without a name", admin, "POST", "/v1/alarm-categories", R"({"description":"d"})", 400, "Missing or invalid name field"},
        {"create with a number as name", admin, "POST", "/v1/alarm-categories", R"({"name":5})", 400, "Missing or invalid name field"},
        {"create with an empty name", admin, "POST", "/v1/alarm-categories", R"({"name":""})", 400, "Alarm category name cannot be empty"},
        {"create without a document", admin, "POST", "/v1/alarm-categories", "", 400, ""},
        {"change without a name", admin, "PUT", CategoryPath(id), R"({"description":"d"})", 400, "Alarm category name cannot be empty"},
        {"identifier 0", admin, "GET", "/v1/alarm-categories/0", "", 400, ""},
        {"unknown category", admin, "PUT", CategoryPath(999999), R"({"name":"x"})", 404, ""},
        {"delete of an unknown category", admin, "DELETE", CategoryPath(999999), "", 404, ""}});
   // Read from the server directly, not through the API. The pointer has to be checked with
   // ASSERT, as the next line dereferences it.
   std::unique_ptr<AlarmCategory> kept = GetAlarmCategory(id);
   ASSERT_NE(kept, nullptr);
   EXPECT_STREQ(kept->getName().cstr(), L"kept");
}
