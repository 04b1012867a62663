// The downtime tests: start and end keep the active and logged tables in step, each downtime
// is clipped to the range asked, and a container gets one element per member with downtime.
#include "core-db-environment.h"
#include "log-capture.h"
#include "netobj-test-object.h"

#include <ovcore-events-downtime.h>
#include <ovcore-objects-indexes.h>

#include <gtest/gtest.h>

#include <memory>

namespace
{

// The node is built from this class and the container from plain TestObject, so the two differ in
// this answer as well as in their object class.
class EventSourceObject : public TestObject
{
 public:
   using TestObject::TestObject;
   bool isEventSource() const override { return true; }
};

class Downtime : public testing::Test
{
 protected:
   static constexpr uint32_t NODE = 7301;
   static constexpr uint32_t CONTAINER = 7300;
   std::shared_ptr<NetObj> m_node = std::make_shared<EventSourceObject>(NODE, L"node", OBJECT_NODE);
   std::shared_ptr<NetObj> m_container = std::make_shared<TestObject>(CONTAINER, L"container", OBJECT_CONTAINER);

   void SetUp() override
   {
      g_idxObjectById.put(NODE, m_node);
      g_idxObjectById.put(CONTAINER, m_container);
   }
   void TearDown() override
   {
      g_idxObjectById.remove(NODE);
      g_idxObjectById.remove(CONTAINER);
      // The tests count rows over whole tables without naming an object, so a row left behind by
      // one test would spoil the counts of the next.
      ClearTables({L"active_downtimes", L"downtime_log", L"container_members"});
   }

   // Writes the row directly because StartDowntime takes no time argument. An end of 0 marks a
   // downtime still running. The tag goes between quotes as it is, so it must not contain a quote
   // itself.
   static void LogDowntime(uint32_t objectId, int64_t start, int64_t end, const wchar_t *tag = L"default")
   {
      ExecuteSQL((L"INSERT INTO downtime_log (object_id,start_time,end_time,downtime_tag) VALUES (" + std::to_wstring(objectId) + L"," +
                  std::to_wstring(start) + L"," + std::to_wstring(end) + L",'" + tag + L"')")
                     .c_str());
   }
};

TEST_F(Downtime, StartAndEndKeepBothTablesInStep)
{
   LogCapture log;
   StartDowntime(NODE, L"maint");
   // The start time is chosen inside StartDowntime, so it is read back here to be compared after
   // the second call.
   std::wstring start = QueryValue(L"SELECT start_time FROM active_downtimes WHERE object_id=7301 AND downtime_tag='maint'");
   // A repeated start must add no row and must not move the start time; it just logs when the
   // downtime began.
   StartDowntime(NODE, L"maint");
   EXPECT_EQ(L"1", QueryValue(L"SELECT count(*) FROM active_downtimes"));
   EXPECT_EQ(L"1", QueryValue(L"SELECT count(*) FROM downtime_log WHERE end_time=0"));
   EXPECT_EQ(start, QueryValue(L"SELECT start_time FROM downtime_log"));
   EXPECT_TRUE(log.contains(L"Downtime \"maint\" for object [7301] already registered at " + start)) << log.dump();

   // Ending a tag that was never started logs the refusal and leaves the "maint" downtime of the
   // same object open.
   EndDowntime(NODE, L"other");
   EXPECT_TRUE(log.contains(L"Cannot end downtime \"other\" for object [7301] because it is not registered"));
   EXPECT_EQ(L"1", QueryValue(L"SELECT count(*) FROM active_downtimes"));

   EndDowntime(NODE, L"maint");
   EXPECT_EQ(L"0", QueryValue(L"SELECT count(*) FROM active_downtimes"));
   EXPECT_EQ(L"0", QueryValue(L"SELECT count(*) FROM downtime_log WHERE end_time=0"));
   EXPECT_TRUE(log.contains(L"Downtime \"maint\" for object [7301] closed"));
}

TEST_F(Downtime, EachDowntimeIsClippedToTheRange)
{
   // The first case overlaps in 200..300, which is 100 of 200 seconds, so uptime is 50. In the
   // second the downtime is still open and runs to the end of the range: 400..1000 is 600 of 1000
   // seconds, uptime 40. The last one fills its range and leaves 0.
   struct Case
   {
      int64_t start, end;
      uint32_t from, to;
      uint32_t seconds;
      double uptime;
   } cases[] = {
       {100, 300, 200, 400, 100, 50},
       {400, 0, 0, 1000, 600, 40},
       {100, 300, 0, 200, 100, 50},
       {100, 300, 100, 300, 200, 0},
   };
   for (const Case &c : cases)
   {
      ClearTables({L"downtime_log"});
      LogDowntime(NODE, c.start, c.end);
      // The same period under another tag. If the tag were ignored, the first case would give 200
      // seconds instead of 100.
      LogDowntime(NODE, c.start, c.end, L"other");
      std::unique_ptr<StructArray<DowntimeInfo>> result(CalculateDowntime(NODE, c.from, c.to, L"default"));
      ASSERT_EQ(1, result->size()) << c.start << ".." << c.end;
      EXPECT_EQ(NODE, result->get(0)->objectId);
      EXPECT_EQ(c.seconds, result->get(0)->totalDowntime) << c.start << ".." << c.end << " over " << c.from << ".." << c.to;
      EXPECT_DOUBLE_EQ(c.uptime, result->get(0)->uptimePercentage) << c.start << ".." << c.end;
   }
}

TEST_F(Downtime, NoElementWithoutDowntimeInTheRangeOrWithoutTheObject)
{
   LogDowntime(NODE, 100, 300);
   // The range has no length here, at 50 before the downtime and at 500 after it. A percentage of
   // such a range would divide by zero, so the expected answer is an empty array.
   for (uint32_t from : {50u, 500u})
   {
      std::unique_ptr<StructArray<DowntimeInfo>> result(CalculateDowntime(NODE, from, from, L"default"));
      EXPECT_EQ(0, result->size()) << from;
   }
   // No object 7399 is in the index; the result is then an empty array, not a null pointer.
   std::unique_ptr<StructArray<DowntimeInfo>> missing(CalculateDowntime(7399, 0, 1000, L"default"));
   EXPECT_EQ(0, missing->size());
}

TEST_F(Downtime, AContainerGetsOneElementPerMemberWithDowntime)
{
   // Member 7302 has neither an object in the index nor a logged downtime, and so it must add no
   // element.
   ExecuteSQL(L"INSERT INTO container_members (container_id,object_id) VALUES (7300,7301)");
   ExecuteSQL(L"INSERT INTO container_members (container_id,object_id) VALUES (7300,7302)");
   // Two separate downtimes of one member are summed into a single element: 100 + 100 = 200 of
   // 1000 seconds, which leaves 80 percent uptime.
   LogDowntime(NODE, 100, 200);
   LogDowntime(NODE, 300, 400);
   std::unique_ptr<StructArray<DowntimeInfo>> result(CalculateDowntime(CONTAINER, 0, 1000, L"default"));
   ASSERT_EQ(1, result->size());
   EXPECT_EQ(NODE, result->get(0)->objectId);
   EXPECT_EQ(200u, result->get(0)->totalDowntime);
   EXPECT_DOUBLE_EQ(80, result->get(0)->uptimePercentage);
}

} // namespace
