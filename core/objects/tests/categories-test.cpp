// Object categories on a database made by the creation script: creation and
// change from JSON and from a client message, the load at activation, the
// lookups, the message and JSON forms, and deletion with and without force.
#include "core-db-environment.h"
#include "netobj-test-object.h"

#include <ovcore-kernel-ids.h>
#include <ovcore-objects-categories.h>
#include <ovcore-objects-index.h>
#include <ovcore-objects-indexes.h>
#include <ovcore-objects.h>

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace
{
std::wstring RowCount()
{
   return QueryValue(L"SELECT count(*) FROM object_categories");
}

std::wstring StoredName(uint32_t id)
{
   return QueryValue((L"SELECT name FROM object_categories WHERE id=" + std::to_wstring(id)).c_str());
}

// Leaves the index and the table with no category.
void ForgetAllCategories()
{
   // The list is a separate JSON document, so deleting categories inside the loop does not disturb
   // the iteration.
   json_t *list = GetObjectCategoriesAsJson();
   size_t index;
   json_t *category;
   json_array_foreach(list, index, category)
   {
      // Force is on, so a category still used by an object goes as well.
      EXPECT_EQ(DeleteObjectCategory(static_cast<uint32_t>(json_integer_value(json_object_get(category, "id"))), true), RCC_SUCCESS);
   }
   json_decref(list);
   // Catches rows that are in the table but not in the index, which the loop above cannot see.
   ExecuteSQL(L"DELETE FROM object_categories");
}

class ObjectCategories : public testing::Test
{
 protected:
   static void SetUpTestSuite() { ASSERT_TRUE(InitIdTable()); }
};

TEST_F(ObjectCategories, JsonCreatesAndChangesRowsAndRefusesBadNames)
{
   const uuid icon = uuid::generate();
   // A map image that is not a valid GUID does not fail the request; the field simply ends up
   // null.
   json_t *request = json_pack("{s:s, s:s, s:s}", "name", "Printers", "icon", Narrow(icon.toString().cstr()).c_str(), "mapImage", "garbage");
   uint32_t id = 0;
   ASSERT_EQ(ModifyObjectCategory(0, request, &id), RCC_SUCCESS);
   json_decref(request);
   ASSERT_NE(id, 0u);
   EXPECT_EQ(StoredName(id), L"Printers");
   // Kept beyond the change below, to show that a change puts a new object in the index and leaves
   // the one readers already hold as it was.
   std::shared_ptr<ObjectCategory> created = GetObjectCategory(id);
   ASSERT_NE(created, nullptr);
   EXPECT_EQ(created->icon, icon);
   EXPECT_TRUE(created->mapImage.isNull());

   // Carries a name only. The icon is gone afterwards, so a change replaces the whole category and
   // does not merge fields; a caller must send everything it wants to keep.
   request = json_pack("{s:s}", "name", "Printers and scanners");
   uint32_t changedId = 0;
   ASSERT_EQ(ModifyObjectCategory(id, request, &changedId), RCC_SUCCESS);
   json_decref(request);
   EXPECT_EQ(changedId, id);
   EXPECT_EQ(StoredName(id), L"Printers and scanners");
   EXPECT_STREQ(GetObjectCategory(id)->name, L"Printers and scanners");
   EXPECT_TRUE(GetObjectCategory(id)->icon.isNull());
   EXPECT_STREQ(created->name, L"Printers") << "a reader keeps its old copy";

   const std::wstring rows = RowCount();
   // An empty name, a name that is not a string and no name at all are refused alike, both for
   // creation (id 0) and for a change.
   for (const char *document : {R"({"name": ""})", R"({"name": 5})", R"({"icon": "x"})"})
   {
      json_t *bad = json_loads(document, 0, nullptr);
      // A marker value: a refused call must leave the output id alone, so 77 has to survive both
      // calls.
      uint32_t untouched = 77;
      EXPECT_EQ(ModifyObjectCategory(0, bad, &untouched), RCC_INVALID_CATEGORY_NAME) << document;
      EXPECT_EQ(ModifyObjectCategory(id, bad, &untouched), RCC_INVALID_CATEGORY_NAME) << document;
      EXPECT_EQ(untouched, 77u);
      json_decref(bad);
   }
   EXPECT_EQ(RowCount(), rows);
   EXPECT_EQ(StoredName(id), L"Printers and scanners");
}

TEST_F(ObjectCategories, MessageCreatesWithNameCutAndRefusesAnEmptyName)
{
   const uuid icon = uuid::generate();
   const uuid mapImage = uuid::generate();
   // One letter repeated 70 times, of which 63 are stored. An overlong name is cut, not refused.
   const std::wstring longName(70, L'n');
   OVCPMessage request;
   // Id 0 asks for a new category; the second message below carries the real id and so asks for a
   // change.
   request.setField(VID_CATEGORY_ID, 0u);
   request.setField(VID_NAME, longName.c_str());
   request.setField(VID_OBJECT_TOOL_GUID, icon);
   request.setField(VID_MAP_IMAGE, mapImage);
   uint32_t id = 0;
   ASSERT_EQ(ModifyObjectCategory(request, &id), RCC_SUCCESS);
   ASSERT_NE(id, 0u);
   EXPECT_EQ(StoredName(id), longName.substr(0, 63));
   std::shared_ptr<ObjectCategory> category = GetObjectCategory(id);
   ASSERT_NE(category, nullptr);
   EXPECT_EQ(category->icon, icon);
   EXPECT_EQ(category->mapImage, mapImage);

   OVCPMessage unnamed;
   unnamed.setField(VID_CATEGORY_ID, id);
   unnamed.setField(VID_NAME, L"");
   // The same variable receives the result and is used in the next check, which works because a
   // refusal does not write to it.
   EXPECT_EQ(ModifyObjectCategory(unnamed, &id), RCC_INVALID_CATEGORY_NAME);
   EXPECT_EQ(StoredName(id), longName.substr(0, 63));
}

TEST_F(ObjectCategories, LoadedRowsAreFoundAndListedInBothForms)
{
   const uuid icon = uuid::generate();
   // Other tests leave categories behind, and the checks below count exactly 3.
   ForgetAllCategories();
   ExecuteSQL((L"INSERT INTO object_categories (id,name,icon,map_image) VALUES (501,'Routers','" + std::wstring(icon.toString().cstr()) +
               L"',NULL)")
                  .c_str());
   ExecuteSQL(L"INSERT INTO object_categories (id,name,icon,map_image) VALUES (502,'Switches',NULL,NULL)");
   ExecuteSQL(L"INSERT INTO object_categories (id,name,icon,map_image) VALUES (503,'Servers',NULL,NULL)");
   // The rows were inserted directly into the table, so the index learns of them only through this
   // load.
   LoadObjectCategories();

   ASSERT_NE(GetObjectCategory(501), nullptr);
   EXPECT_EQ(GetObjectCategory(501)->icon, icon);
   EXPECT_EQ(GetObjectCategory(504), nullptr);
   // The name is matched without regard to case but as a whole: "sWiTcHeS" finds category 502,
   // while "Switch" finds nothing.
   ASSERT_NE(FindObjectCategoryByName(L"sWiTcHeS"), nullptr);
   EXPECT_EQ(FindObjectCategoryByName(L"sWiTcHeS")->id, 502u);
   EXPECT_EQ(FindObjectCategoryByName(L"Switch"), nullptr);

   OVCPMessage msg;
   ObjectCategoriesToMessage(&msg);
   ASSERT_EQ(msg.getFieldAsUInt32(VID_NUM_ELEMENTS), 3u);
   std::set<uint32_t> listed;
   // Each category takes a block of ten field ids, so the three start at VID_LIST_BASE, +10 and
   // +20. Within a block the id is at +0, the name at +1, the icon at +2 and the map image at +3.
   for (uint32_t base = VID_LIST_BASE; base <= VID_LIST_BASE + 20; base += 10)
   {
      uint32_t id = msg.getFieldAsUInt32(base);
      // Collected in a set because the order of the list is not part of what is checked.
      listed.insert(id);
      wchar_t name[256];
      EXPECT_STREQ(msg.getFieldAsString(base + 1, name, 256), GetObjectCategory(id)->name);
      EXPECT_EQ(msg.getFieldAsGUID(base + 2), GetObjectCategory(id)->icon);
      // The map image field is sent even when the category has none.
      EXPECT_TRUE(msg.isFieldExist(base + 3));
   }
   EXPECT_EQ(listed, (std::set<uint32_t>{501, 502, 503}));

   json_t *list = GetObjectCategoriesAsJson();
   EXPECT_EQ(json_array_size(list), 3u);
   json_decref(list);
   json_t *one = GetObjectCategoryAsJson(501);
   ASSERT_NE(one, nullptr);
   // Sorted keys and compact output make the text fixed, so it can be compared as a string. A null
   // map image is written as the all-zero GUID and not left out.
   char *text = json_dumps(one, JSON_SORT_KEYS | JSON_COMPACT);
   EXPECT_EQ(std::string(text), R"({"icon":")" + std::string(Narrow(icon.toString().cstr()).c_str()) +
                                    R"(","id":501,"mapImage":"00000000-0000-0000-0000-000000000000","name":"Routers"})");
   // json_dumps hands over a buffer that the caller must free, separately from the reference on
   // the JSON object.
   free(text);
   json_decref(one);
   EXPECT_EQ(GetObjectCategoryAsJson(504), nullptr);
}

TEST_F(ObjectCategories, DeletionOfAUsedCategoryNeedsForceAndClearsObjectsOnlyOnceTheRowIsGone)
{
   json_t *request = json_pack("{s:s}", "name", "Firewalls");
   uint32_t id = 0;
   ASSERT_EQ(ModifyObjectCategory(0, request, &id), RCC_SUCCESS);
   json_decref(request);
   auto member = std::make_shared<TestObject>(9001, L"member");
   auto other = std::make_shared<TestObject>(9002, L"other");
   member->setCategoryId(id);
   // The next id up, so that a forced deletion which cleared every object, not just the users of
   // this category, would show.
   other->setCategoryId(id + 1);
   // Users of a category are looked for among the indexed objects, so the member must be in the
   // index for the refusal below to happen.
   g_idxObjectById.put(member->getId(), member);
   g_idxObjectById.put(other->getId(), other);

   EXPECT_EQ(DeleteObjectCategory(id, false), RCC_CATEGORY_IN_USE);
   EXPECT_EQ(member->getCategoryId(), id);
   EXPECT_EQ(StoredName(id), L"Firewalls");

   // With the table renamed the SQL delete has to fail. The name is put back before the checks, as
   // the successful deletion and StoredName need the table.
   ExecuteSQL(L"ALTER TABLE object_categories RENAME TO object_categories_away");
   EXPECT_EQ(DeleteObjectCategory(id, true), RCC_DB_FAILURE);
   ExecuteSQL(L"ALTER TABLE object_categories_away RENAME TO object_categories");
   EXPECT_EQ(member->getCategoryId(), id) << "a failed delete takes the category from nobody";
   EXPECT_NE(GetObjectCategory(id), nullptr);

   // Completes a save, which clears the change flags left by setCategoryId. CHANGE_PROPERTIES
   // below can then come only from the deletion.
   member->endSave(member->beginSave());
   EXPECT_EQ(DeleteObjectCategory(id, true), RCC_SUCCESS);
   EXPECT_EQ(member->getCategoryId(), 0u);
   EXPECT_NE(member->getModified() & CHANGE_PROPERTIES, 0u);
   EXPECT_EQ(other->getCategoryId(), id + 1);
   EXPECT_EQ(StoredName(id), L"<none>");
   EXPECT_EQ(GetObjectCategory(id), nullptr);

   EXPECT_EQ(DeleteObjectCategory(id, false), RCC_SUCCESS) << "an unknown category is deleted without complaint";
   // The index is global, so the two objects are taken out to keep later tests from finding them.
   g_idxObjectById.remove(member->getId());
   g_idxObjectById.remove(other->getId());
}
} // namespace
