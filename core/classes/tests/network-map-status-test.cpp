// A network map's status from the objects on it: normal while the map does
// not calculate it, the most critical status of its objects, or the shares
// of its objects at each severity against the map's or the server's
// thresholds; objects that do not exist or pass up no status do not count.
#include "lookup-tree.h"

#include <ovcore-classes-networkmap.h>
#include <ovcore-objects-status.h>
#include <ovcore-objects.h>

#include <ovrcc.h>

#include <gtest/gtest.h>

#include <jansson.h>

#include <string>
#include <vector>

namespace
{
// Any object with a status set by the test.
class StatusObject : public NetworkMap
{
 public:
   explicit StatusObject(int status) : NetworkMap(MAP_TYPE_CUSTOM, IntegerArray<uint32_t>()) { setCompoundStatus(status); }
   void calculateCompoundStatus(bool) override {}
};

class NetworkMapStatusTest : public testing::Test
{
 protected:
   void TearDown() override { ResetObjectStore(); }

   // A map showing one object of each status, and one object that does not exist.
   static std::shared_ptr<NetworkMap> MapShowing(const std::vector<int> &statuses, bool calculates)
   {
      auto map = Insert(std::make_shared<NetworkMap>(MAP_TYPE_CUSTOM, IntegerArray<uint32_t>()));
      std::string elements = "{\"id\":1,\"type\":1,\"objectId\":99999}";
      uint32_t elementId = 2;
      for (int status : statuses)
      {
         auto object = Insert(std::make_shared<StatusObject>(status));
         elements += ",{\"id\":" + std::to_string(elementId++) + ",\"type\":1,\"objectId\":" + std::to_string(object->getId()) + "}";
      }
      std::string request = "{\"flags\":" + std::to_string(calculates ? MAP_CALCULATE_STATUS : 0) + ",\"elements\":[" + elements + "]}";
      json_t *data = json_loads(request.c_str(), 0, nullptr);
      EXPECT_EQ(static_cast<uint32_t>(RCC_SUCCESS), map->modifyFromJSON(data, nullptr));
      json_decref(data);
      return map;
   }
};
} // namespace

TEST_F(NetworkMapStatusTest, TheStatusFollowsTheMapsObjectsByItsCalculation)
{
   struct Case
   {
      const char *what;
      std::vector<int> statuses;
      int algorithm;
      int threshold;
      int expected;
   } cases[] = {
       {"most critical", {STATUS_WARNING, STATUS_MAJOR, STATUS_UNKNOWN}, CALC_MOST_CRITICAL, 0, STATUS_MAJOR},
       {"most critical of none", {STATUS_UNMANAGED}, CALC_MOST_CRITICAL, 0, STATUS_NORMAL},
       {"a quarter critical reaches 20%", {STATUS_CRITICAL, STATUS_NORMAL, STATUS_NORMAL, STATUS_NORMAL}, CALC_MULTIPLE_THRESHOLDS, 0,
        STATUS_CRITICAL},
       {"a quarter major stays below 40%", {STATUS_MAJOR, STATUS_NORMAL, STATUS_NORMAL, STATUS_NORMAL}, CALC_MULTIPLE_THRESHOLDS, 0,
        STATUS_NORMAL},
       {"thresholds over no object", {}, CALC_MULTIPLE_THRESHOLDS, 0, STATUS_NORMAL},
       {"single threshold of 25%", {STATUS_MINOR, STATUS_NORMAL, STATUS_NORMAL, STATUS_NORMAL}, CALC_SINGLE_THRESHOLD, 25,
        STATUS_MINOR},
       {"single threshold of 30%", {STATUS_MINOR, STATUS_NORMAL, STATUS_NORMAL, STATUS_NORMAL}, CALC_SINGLE_THRESHOLD, 30,
        STATUS_NORMAL},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.what);
      std::shared_ptr<NetworkMap> map = MapShowing(c.statuses, true);
      map->setStatusCalculation(c.algorithm, (c.algorithm == CALC_SINGLE_THRESHOLD) ? c.threshold : 80, 60, 40, 20);
      map->calculateCompoundStatus(false);
      EXPECT_EQ(c.expected, map->getStatus());
   }
}

TEST_F(NetworkMapStatusTest, AMapThatDoesNotCalculateItsStatusIsNormal)
{
   std::shared_ptr<NetworkMap> map = MapShowing({STATUS_CRITICAL}, false);
   map->setStatusCalculation(CALC_MOST_CRITICAL, 0, 0, 0, 0);
   ASSERT_EQ(STATUS_UNKNOWN, map->getStatus());
   map->calculateCompoundStatus(false);
   EXPECT_EQ(STATUS_NORMAL, map->getStatus());
}
