// Geo areas through their message, JSON and database forms on a SQLite
// file, then on the PostgreSQL test server: the 2,000-point message cap,
// the stored border text and its damaged items, names and comments cut,
// unknown ids refused, and every change and deletion told to the observers.
#include "core-db-environment.h"
#include "refused-writes.h"

#include <ovcore-config-tools-geo-areas.h>
#include <ovcore-config-tools.h>
#include <ovcore-kernel-ids.h>

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>

#include <jansson.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Drives geo areas through JSON documents, client messages and direct SQL, then compares the
// registry, the stored rows and the observer calls. The two vectors collect the ids that the
// observers report; SetUp empties them and the table before each test. TearDown deletes the areas
// through the module itself, so the registry in memory does not carry over to the next test.
std::vector<uint32_t> s_changed, s_deleted;

class GeoAreaTest : public testing::Test
{
 protected:
   static void SetUpTestSuite() { ASSERT_TRUE(InitIdTable()); }
   void SetUp() override
   {
      ClearTables({L"geo_areas"});
      s_changed.clear();
      s_deleted.clear();
      // The first observer answers whether an area is in use; false lets an unforced delete
      // through. The change observer takes the id from the first list field of the update message.
      SetGeoAreaObservers({[](uint32_t) { return false; }, [](uint32_t) {},
                           [](const OVCPMessage &update) { s_changed.push_back(update.getFieldAsUInt32(VID_LIST_BASE)); },
                           [](uint32_t id) { s_deleted.push_back(id); }});
   }
   void TearDown() override
   {
      // The ids come from a JSON snapshot, so deleting areas does not disturb the loop. These
      // deletions still reach s_deleted, which the next SetUp clears.
      json_t *all = GetGeoAreasAsJson();
      for (size_t i = 0; i < json_array_size(all); i++)
         DeleteGeoArea(static_cast<uint32_t>(json_integer_value(json_object_get(json_array_get(all, i), "id"))), true);
      json_decref(all);
      SetGeoAreaObservers({});
   }

   // Id 0 creates an area, any other id changes an existing one. The result is the id the call
   // reported, or 0 if it set none, as the tests of refusals expect.
   static uint32_t modify(uint32_t id, const char *document, uint32_t expected = RCC_SUCCESS)
   {
      json_t *json = json_loads(document, 0, nullptr);
      EXPECT_NE(json, nullptr) << document;
      uint32_t newId = 0;
      EXPECT_EQ(ModifyGeoArea(id, json, &newId), expected) << document;
      json_decref(json);
      return newId;
   }
};
} // namespace

TEST_F(GeoAreaTest, AManyPointBorderIsKeptWholeExceptInAClientMessage)
{
   std::string border;
   for (int i = 0; i < 2500; i++)
      border += std::string(i > 0 ? "," : "") + "{\"latitude\":" + std::to_string(40 + i * 0.001) + ",\"longitude\":14.5}";
   // The border ends with two items that are no points, a string and an object without a
   // longitude; neither may add to the 2500.
   uint32_t id = modify(0, ("{\"name\":\"Valley\",\"border\":[" + border + ",\"not a point\",{\"latitude\":1}]}").c_str());
   ASSERT_NE(id, 0u);
   std::shared_ptr<GeoArea> area = GetGeoArea(id);
   ASSERT_NE(area, nullptr);
   EXPECT_EQ(area->getBorder().size(), 2500) << "read back from the stored row";

   json_t *json = GetGeoAreaAsJson(id);
   EXPECT_EQ(json_array_size(json_object_get(json, "border")), 2500u);
   EXPECT_STREQ(json_string_value(json_object_get(json, "comments")), "");
   json_decref(json);

   OVCPMessage list;
   FillGeoAreasMessage(&list);
   ASSERT_EQ(list.getFieldAsUInt32(VID_NUM_ELEMENTS), 1u);
   // The count is at offset 3 and the points start at offset 10 with two fields each. The last
   // one, index 1999, fills offsets 4008 and 4009, so 4010 must be absent.
   EXPECT_EQ(list.getFieldAsInt16(VID_LIST_BASE + 3), 2000);
   EXPECT_TRUE(list.isFieldExist(VID_LIST_BASE + 10 + 2 * 1999 + 1));
   EXPECT_FALSE(list.isFieldExist(VID_LIST_BASE + 10 + 2 * 2000));
   EXPECT_EQ(s_changed, std::vector<uint32_t>{id});
}

TEST_F(GeoAreaTest, TheStoredBorderTextSkipsDamagedItems)
{
   // The row is written past the module, so the registry learns of it only through LoadGeoAreas.
   // Of the five items, "x/1" and "3" are dropped, while "/5" stays as latitude 0 and longitude 5,
   // which leaves three points.
   ExecuteSQL(L"INSERT INTO geo_areas (id,name,comments,configuration) VALUES (77,'Damaged',NULL,'50.1/14.2;x/1;3;51.0/15.5;/5')");
   LoadGeoAreas();
   std::shared_ptr<GeoArea> area = GetGeoArea(77);
   ASSERT_NE(area, nullptr);
   ASSERT_EQ(area->getBorder().size(), 3);
   EXPECT_EQ(area->getBorder().get(1)->getLatitude(), 51.0);
   EXPECT_EQ(area->getBorder().get(2)->getLatitude(), 0.0);
   EXPECT_EQ(area->getBorder().get(2)->getLongitude(), 5.0);
   EXPECT_EQ(area->getComments(), nullptr);
   json_t *json = GetGeoAreaAsJson(77);
   EXPECT_STREQ(json_string_value(json_object_get(json, "comments")), "") << "no comments read as empty";
   json_decref(json);
}

TEST_F(GeoAreaTest, NamesAndJsonCommentsAreCutAndIntegerCoordinatesCount)
{
   std::string longName(300, 'n'), longComments(400, 'c');
   // 50 and 14 are JSON integers, not reals, and must still be read as coordinates.
   uint32_t id = modify(0, ("{\"name\":\"" + longName + "\",\"comments\":\"" + longComments +
                            "\",\"border\":[{\"latitude\":50,\"longitude\":14}]}")
                               .c_str());
   std::shared_ptr<GeoArea> area = GetGeoArea(id);
   ASSERT_NE(area, nullptr);
   EXPECT_EQ(std::wstring(area->getName()), std::wstring(127, L'n'));
   EXPECT_EQ(std::wstring(area->getComments()), std::wstring(255, L'c'));
   ASSERT_EQ(area->getBorder().size(), 1);
   EXPECT_EQ(area->getBorder().get(0)->getLatitude(), 50.0);
   EXPECT_EQ(area->getBorder().get(0)->getLongitude(), 14.0);

   OVCPMessage request;
   request.setField(VID_GEO_AREA_ID, id);
   // The same overlong texts now come by message: the name is again cut to 127 characters, but the
   // comments keep all 400, unlike the 255 of the JSON form.
   request.setField(VID_NAME, std::wstring(300, L'm').c_str());
   request.setField(VID_COMMENTS, std::wstring(400, L'k').c_str());
   uint32_t changed = 0;
   ASSERT_EQ(ModifyGeoAreaFromMessage(request, &changed), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(changed, id);
   EXPECT_EQ(std::wstring(GetGeoArea(id)->getName()), std::wstring(127, L'm'));
   EXPECT_EQ(std::wstring(GetGeoArea(id)->getComments()), std::wstring(400, L'k')) << "message comments are not cut";
   // The row is checked as well as the object, since the two could differ in where the name is
   // cut.
   EXPECT_EQ(QueryValue((L"SELECT name FROM geo_areas WHERE id=" + std::to_wstring(id)).c_str()), std::wstring(127, L'm'));
}

TEST_F(GeoAreaTest, AnUnknownIdOrAnEmptyNameIsRefusedAndNothingIsStored)
{
   OVCPMessage request;
   request.setField(VID_GEO_AREA_ID, 4242u);
   request.setField(VID_NAME, L"Squatter");
   uint32_t id = 0;
   EXPECT_EQ(ModifyGeoAreaFromMessage(request, &id), static_cast<uint32_t>(RCC_INVALID_GEO_AREA_ID));
   modify(4243, "{\"name\":\"Squatter\"}", RCC_INVALID_GEO_AREA_ID);
   modify(0, "{\"name\":\"\"}", RCC_INVALID_GEO_AREA_NAME);
   modify(0, "{\"name\":7}", RCC_INVALID_GEO_AREA_NAME);
   // A message without an id field counts as a request for a new area, so the missing name is what
   // gets refused, not the id.
   OVCPMessage unnamed;
   EXPECT_EQ(ModifyGeoAreaFromMessage(unnamed, &id), static_cast<uint32_t>(RCC_INVALID_GEO_AREA_NAME));
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM geo_areas"), L"0");
   EXPECT_EQ(GetGeoArea(4242), nullptr);
   EXPECT_TRUE(s_changed.empty());
}

TEST_F(GeoAreaTest, ADeletedAreaLeavesRegistryAndTableAndIsAnnounced)
{
   uint32_t id = modify(0, "{\"name\":\"Gone soon\"}");
   // An unforced delete passes because the observer from SetUp reports the area as unused.
   EXPECT_EQ(DeleteGeoArea(id, false), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(GetGeoArea(id), nullptr);
   EXPECT_EQ(GetGeoAreaAsJson(id), nullptr);
   EXPECT_EQ(QueryValue((L"SELECT count(*) FROM geo_areas WHERE id=" + std::to_wstring(id)).c_str()), L"0");
   EXPECT_EQ(s_deleted, std::vector<uint32_t>{id});
}

TEST_F(GeoAreaTest, AForcedDeleteThatTheDatabaseRefusesKeepsTheTargetsReferences)
{
   std::vector<uint32_t> unreferenced;
   // Here the area counts as in use, so only a forced delete can remove it, and the second
   // observer records when references are to be dropped. The empty third one leaves changes
   // unrecorded.
   SetGeoAreaObservers({[](uint32_t) { return true; }, [&unreferenced](uint32_t id) { unreferenced.push_back(id); }, {},
                        [](uint32_t id) { s_deleted.push_back(id); }});
   uint32_t id = modify(0, "{\"name\":\"Still used\"}");
   uint32_t rcc;
   {
      // The inner block limits the refusal to this one delete; the later one must reach the table.
      RefusedDeletion refused(L"geo_areas");
      rcc = DeleteGeoArea(id, true);
   }
   EXPECT_EQ(rcc, static_cast<uint32_t>(RCC_DB_FAILURE));
   // References may go only after the row is deleted. In the other order, a failed delete would
   // leave the area in place with its users already detached.
   EXPECT_TRUE(unreferenced.empty()) << "the nodes keep an area that still exists";
   EXPECT_NE(GetGeoArea(id), nullptr);
   EXPECT_TRUE(s_deleted.empty());

   // Repeating the same call shows that the failed attempt left the area deletable, and that each
   // observer is told exactly once.
   EXPECT_EQ(DeleteGeoArea(id, true), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(unreferenced, std::vector<uint32_t>{id});
   EXPECT_EQ(s_deleted, std::vector<uint32_t>{id});
}
