// A target's reported positions against geo areas loaded from geo_areas:
// the stored border text with its damaged points, the restricted and
// allowed modes with one event a breach, the change event only for a move
// of a target that asks for it, and reports that are not newer passed over.
#include "core-db-environment.h"
#include "dc-test-fixture.h"

#include <ovcore-config-tools.h>
#include <ovcore-datacoll-target.h>
#include <ovcore-events-templates.h>
#include <ovcore-config-tools-geo-areas.h>
#include <ovcore-server.h>

#include <ovthreadpool.h>

#include <string>
#include <vector>

namespace
{
// The ids match the rows that SetUpTestSuite inserts; 99, used further down, has no row.
constexpr uint32_t SQUARE = 41, DAMAGED = 42;

class GeolocationTest : public testing::Test
{
 protected:
   // The areas are stored and loaded once for the suite, rows first because LoadGeoAreas reads the
   // table. The tests just look them up, so they can share them.
   static void SetUpTestSuite()
   {
      ExecuteSQL(L"DELETE FROM geo_areas");
      ExecuteSQL(L"INSERT INTO geo_areas (id,name,comments,configuration) VALUES (41,'square',NULL,'0/0;0/10;10/10;10/0')");
      // Of the five pieces between semicolons three become points: 50.1/14.2, 51.0/15.5 and "/5",
      // whose blank latitude counts as 0. "x/1" and the slashless "3" are dropped.
      ExecuteSQL(L"INSERT INTO geo_areas (id,name,comments,configuration) VALUES (42,'damaged','','50.1/14.2;x/1;3;51.0/15.5;/5')");
      LoadGeoAreas();
   }

   void SetUp() override
   {
      // Set before the node is inserted, since the storage layout decides whether an inserted node
      // gets value tables of its own.
      SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
      LoadEventTemplates();
      // The history of each position is written there.
      g_mainThreadPool = ThreadPoolCreate(L"MAIN", 1, 2);
      node = Insert(std::make_shared<Node>(L"truck", Address(L"10.6.0.1"), 0));
   }
   void TearDown() override
   {
      ThreadPoolDestroy(g_mainThreadPool);
      g_mainThreadPool = nullptr;
      ResetObjectStore();
   }

   void control(int16_t mode, std::vector<uint32_t> areas) { ModifyTargetSettings(*node, mode, areas, 0); }

   void reportLocationChanges()
   {
      // Value and mask carry the same bit, so the message turns that flag on. The ASSERT below
      // returns from this helper alone; the calling test would go on.
      OVCPMessage msg;
      msg.setField(VID_FLAGS, static_cast<uint32_t>(0x8));
      msg.setField(VID_FLAGS_MASK, static_cast<uint32_t>(0x8));
      ASSERT_EQ(node->modifyFromMessage(msg, nullptr), static_cast<uint32_t>(RCC_SUCCESS));
   }

   // Each report is a second newer than the last unless told otherwise.
   void report(double latitude, double longitude, time_t timestamp = 0)
   {
      // An explicit time also becomes the base for the next default one. Without any, the first
      // report is stamped 1700000001, the second 1700000002.
      m_time = (timestamp != 0) ? timestamp : m_time + 1;
      node->updateGeoLocation(GeoLocation(GL_GPS, latitude, longitude, 0, m_time));
   }

   // Codes of all events since the fixture was built, oldest first. Nothing clears them between
   // steps, so a later expectation repeats the earlier events.
   std::vector<uint32_t> codes()
   {
      std::vector<uint32_t> result;
      for (const PostedEvent &event : events.events())
         result.push_back(event.code);
      return result;
   }

   std::shared_ptr<Node> node;
   EventRecorder events;

 private:
   time_t m_time = 1700000000;
};
} // namespace

TEST_F(GeolocationTest, StoredBorderKeepsTheWholePairs)
{
   std::shared_ptr<GeoArea> area = GetGeoArea(DAMAGED);
   ASSERT_NE(area, nullptr);
   const ObjectArray<GeoLocation> &border = area->getBorder();
   ASSERT_EQ(border.size(), 3);
   EXPECT_DOUBLE_EQ(border.get(0)->getLatitude(), 50.1);
   EXPECT_DOUBLE_EQ(border.get(1)->getLongitude(), 15.5);
   EXPECT_DOUBLE_EQ(border.get(2)->getLatitude(), 0);
   EXPECT_DOUBLE_EQ(border.get(2)->getLongitude(), 5);
   EXPECT_EQ(GetGeoArea(99), nullptr);
}

TEST_F(GeolocationTest, RestrictedAreaPostsOneEventPerEntry)
{
   // Area 99 does not exist and must not stop the check of the next one. Of the five reports, the
   // second enters the square and posts, the third is still inside, the fourth leaves, and the
   // fifth enters again and posts.
   control(GEOLOCATION_RESTRICTED_AREAS, {99, SQUARE});
   report(20, 20);
   report(5, 5);
   report(6, 6);
   report(20, 20);
   report(5, 5);
   EXPECT_EQ(codes(), (std::vector<uint32_t>{SYS_GEOLOCATION_INSIDE_RESTRICTED_AREA, SYS_GEOLOCATION_INSIDE_RESTRICTED_AREA}));
   std::vector<PostedEvent> posted = events.events();
   ASSERT_FALSE(posted.empty());
   EXPECT_STREQ(posted[0].parameterNames.back().cstr(), L"areaId");
   EXPECT_STREQ(posted[0].parameterValues.back().cstr(), L"41");
   EXPECT_STREQ(posted[0].parameterValues[4].cstr(), L"square");
}

TEST_F(GeolocationTest, AllowedAreasWarnOnceWhileOutside)
{
   // With no area allowed any position is outside, yet two reports in a row give one event.
   control(GEOLOCATION_ALLOWED_AREAS, {});
   report(5, 5);
   report(6, 6);
   EXPECT_EQ(codes(), (std::vector<uint32_t>{SYS_GEOLOCATION_OUTSIDE_ALLOWED_AREA}));

   control(GEOLOCATION_ALLOWED_AREAS, {SQUARE});
   // Back inside the newly allowed square, the target posts nothing and its breach ends, so
   // leaving for 20/20 posts the second event.
   report(5, 5);
   report(20, 20);
   EXPECT_EQ(codes(), (std::vector<uint32_t>{SYS_GEOLOCATION_OUTSIDE_ALLOWED_AREA, SYS_GEOLOCATION_OUTSIDE_ALLOWED_AREA}));
}

TEST_F(GeolocationTest, ChangeEventOnlyForAMoveOfATargetThatAsks)
{
   report(1, 1);
   report(2, 2);
   EXPECT_TRUE(codes().empty()) << "the flag is clear";
   EXPECT_DOUBLE_EQ(node->getGeoLocation().getLatitude(), 2) << "the position is still kept";

   reportLocationChanges();
   report(3, 3);
   report(3, 3);
   EXPECT_EQ(codes(), (std::vector<uint32_t>{SYS_GEOLOCATION_CHANGED})) << "a report from the same place is no change";
   std::vector<PostedEvent> posted = events.events();
   ASSERT_EQ(posted.size(), 1u);
   EXPECT_EQ(posted[0].parameterNames.size(), 8u);
   EXPECT_STREQ(posted[0].parameterNames[7].cstr(), L"previoudLongitudeAsString");
   // Parameter 2 is the new latitude as text and parameter 6 the one before the move, here from
   // 2/2 to 3/3.
   EXPECT_STREQ(posted[0].parameterValues[2].cstr(), GeoLocation(GL_GPS, 3, 3).getLatitudeAsString());
   EXPECT_STREQ(posted[0].parameterValues[6].cstr(), GeoLocation(GL_GPS, 2, 2).getLatitudeAsString());
}

TEST_F(GeolocationTest, FirstAndOlderReports)
{
   reportLocationChanges();
   report(1, 1, 1700000100);
   EXPECT_TRUE(codes().empty()) << "no position before the first";
   // The same second as the stored position, then an older one. The change flag is set and 9/9
   // would be a move, so the empty event list shows that both were dropped before the comparison
   // of places.
   report(9, 9, 1700000100);
   report(9, 9, 1700000050);
   EXPECT_DOUBLE_EQ(node->getGeoLocation().getLatitude(), 1);
   EXPECT_TRUE(codes().empty());
}
