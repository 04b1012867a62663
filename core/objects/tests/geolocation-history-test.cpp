// An object's location history: one row per stay at a place, written from
// the main pool after each change of location (modify requests included),
// and the housekeeper's clean-up of old stays. Runs on SQLite and on the PostgreSQL test server.
#include "core-db-environment.h"
#include "lookup-tree.h"

#include <ovcore-server.h>

#include <ovcp.h>
#include <ovdb.h>
#include <ovrcc.h>
#include <ovthreadpool.h>

#include <gtest/gtest.h>
#include <jansson.h>

namespace
{
class GeoLocationHistoryTest : public testing::Test
{
 protected:
   void SetUp() override { m_object = Insert(std::make_shared<Container>(L"truck")); }
   void TearDown() override { ResetObjectStore(); }

   std::wstring table() const { return L"gps_history_" + std::to_wstring(m_object->getId()); }

   // Every stay as "latitude longitude accuracy start end", oldest first.
   std::vector<std::wstring> stays() const
   {
      std::vector<std::wstring> rows;
      db_handle_t *hdb = DBConnectionPoolAcquireConnection();
      db_result_t *result =
         DBSelect(hdb, (L"SELECT latitude,longitude,accuracy,start_timestamp,end_timestamp FROM " + table() + L" ORDER BY start_timestamp").c_str());
      DBConnectionPoolReleaseConnection(hdb);
      if (result == nullptr)
         return {L"<no table>"};
      for (int row = 0; row < DBGetNumRows(result); row++)
      {
         std::wstring text;
         for (int column = 0; column < 5; column++)
            text += std::wstring(column > 0 ? L" " : L"") + DBGetFieldAsString(result, row, column).cstr();
         rows.push_back(text);
      }
      DBFreeResult(result);
      return rows;
   }

   bool clean(int64_t cutoff)
   {
      db_handle_t *hdb = DBConnectionPoolAcquireConnection();
      bool success = m_object->cleanGeoLocationHistoryTable(hdb, cutoff);
      DBConnectionPoolReleaseConnection(hdb);
      return success;
   }

   std::shared_ptr<Container> m_object;
};

using Stays = std::vector<std::wstring>;
} // namespace

TEST_F(GeoLocationHistoryTest, EachReportExtendsTheLastStayOrBeginsANewOne)
{
   struct Step
   {
      GeoLocation location;
      Stays expected;
   } steps[] = {
      // The first report creates the table.
      {GeoLocation(GL_GPS, 48.5, 2.25, 50, 1000), {L"48.500000 2.250000 50 1000 1000"}},
      // 30 metres away, within the first report's accuracy: the same stay.
      {GeoLocation(GL_GPS, 48.50027, 2.25, 5, 1060), {L"48.500000 2.250000 50 1000 1060"}},
      {GeoLocation(GL_NETWORK, -33.8675, 151.207, 500, 1100), {L"48.500000 2.250000 50 1000 1060", L"-33.867500 151.207000 500 1100 1100"}},
      // Not later than the last stay's start: ignored.
      {GeoLocation(GL_GPS, 10, 10, 0, 1100), {L"48.500000 2.250000 50 1000 1060", L"-33.867500 151.207000 500 1100 1100"}},
      {GeoLocation(GL_GPS, 10, 10, 0, 900), {L"48.500000 2.250000 50 1000 1060", L"-33.867500 151.207000 500 1100 1100"}},
      // Back at the first place: a new stay, the old one keeps its end.
      {GeoLocation(GL_GPS, 48.5, 2.25, 10, 1200),
       {L"48.500000 2.250000 50 1000 1060", L"-33.867500 151.207000 500 1100 1100", L"48.500000 2.250000 10 1200 1200"}},
   };
   EXPECT_EQ(stays(), Stays{L"<no table>"});
   for (const Step &step : steps)
   {
      m_object->updateGeoLocationHistory(step.location);
      EXPECT_EQ(stays(), step.expected) << step.location.getTimestamp();
   }
}

TEST_F(GeoLocationHistoryTest, ChangesOfLocationAreWrittenInOrderFromTheMainPool)
{
   g_mainThreadPool = ThreadPoolCreate(L"MAIN", 2, 4);
   m_object->setGeoLocation(GeoLocation(GL_GPS, 1, 1, 0, 100));
   m_object->setGeoLocation(GeoLocation(GL_GPS, 1, 1, 0, 100)); // unchanged: nothing queued
   m_object->setGeoLocation(GeoLocation(GL_GPS, 1, 1, 0, 150));
   m_object->setGeoLocation(GeoLocation(GL_GPS, 2, 2, 0, 200));
   m_object->setGeoLocation(GeoLocation(GL_GPS, 3, 3, 0, 300));
   ThreadPoolDestroy(g_mainThreadPool); // runs what is queued
   g_mainThreadPool = nullptr;

   EXPECT_EQ(m_object->getGeoLocation().getLatitude(), 3);
   EXPECT_EQ(stays(), (Stays{L"1.000000 1.000000 0 100 150", L"2.000000 2.000000 0 200 200", L"3.000000 3.000000 0 300 300"}));
}

TEST_F(GeoLocationHistoryTest, CleanUpDeletesStaysThatBeganBeforeTheCutOff)
{
   EXPECT_FALSE(clean(5000)); // no history yet

   for (time_t start : {1000, 2000, 3000})
      m_object->updateGeoLocationHistory(GeoLocation(GL_GPS, start / 100.0, 0, 0, start));
   EXPECT_TRUE(clean(2000));
   EXPECT_EQ(stays(), (Stays{L"20.000000 0.000000 0 2000 2000", L"30.000000 0.000000 0 3000 3000"}));
   EXPECT_TRUE(clean(0));
   EXPECT_EQ(stays().size(), 2u);
}

// A location from a client's modify request, in message or JSON form, is
// recorded like any other; the JSON form keeps what it does not name.
TEST_F(GeoLocationHistoryTest, ModifyRequestsRecordTheirLocation)
{
   g_mainThreadPool = ThreadPoolCreate(L"MAIN", 2, 4);
   OVCPMessage msg;
   GeoLocation(GL_MANUAL, 56.95, 24.1, 20, 500).fillMessage(&msg);
   EXPECT_EQ(m_object->modifyFromMessage(msg, nullptr), static_cast<uint32_t>(RCC_SUCCESS));
   json_t *data = json_loads(R"({"location": {"geoLocation": {"latitude": 57, "longitude": 24.5, "timestamp": "700"}}})", 0, nullptr);
   EXPECT_EQ(m_object->modifyFromJSON(data, nullptr), static_cast<uint32_t>(RCC_SUCCESS));
   json_decref(data);
   ThreadPoolDestroy(g_mainThreadPool);
   g_mainThreadPool = nullptr;

   GeoLocation location = m_object->getGeoLocation();
   EXPECT_EQ(location.getType(), GL_MANUAL);
   EXPECT_EQ(location.getAccuracy(), 20);
   EXPECT_EQ(stays(), (Stays{L"56.950000 24.100000 20 500 500", L"57.000000 24.500000 20 700 700"}));
}
