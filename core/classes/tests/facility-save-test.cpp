// The rows of facilities, cooling zones and chassis are written in the
// syncer's one transaction: when the class's row cannot be written, nothing
// of the save stays, and the next pass writes it all.
#include "core-db-environment.h"
#include "log-capture.h"
#include "lookup-tree.h"
#include "persist-test-object.h"
#include "store-restart.h"

#include <ovcore-classes-chassis.h>
#include <ovcore-classes-coolingzone.h>
#include <ovcore-classes-facility.h>

#include <ovsrvflags.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace
{
// Takes the class's table away, saves a new object, and counts the rows the failed save left for
// it in two other tables; then puts the table back and saves again. The same steps run for a
// facility, a cooling zone and a chassis, each inserted by its case just before it is tested. The
// table must have its own name back before the second save, which has to find the object still
// waiting to be written.
class FacilitySaveTest : public testing::Test
{
 protected:
   void SetUp() override { SetServerFlag(AF_SINGLE_TABLE_PERF_DATA); }
   void TearDown() override
   {
      ResetObjectStore();
      ClearTables({L"object_properties", L"acl", L"dc_targets", L"object_containers", L"auto_bind_target", L"facilities", L"cooling_zones",
                   L"chassis"});
   }
};
} // namespace

TEST_F(FacilitySaveTest, ASaveThatFailsOnTheClassRowLeavesNothing)
{
   struct Case
   {
      const wchar_t *table;
      std::function<std::shared_ptr<NetObj>()> make;
   };
   const Case cases[] = {
       {L"facilities", [] { return Insert(std::make_shared<Facility>(L"site")); }},
       {L"cooling_zones", [] { return Insert(std::make_shared<CoolingZone>(L"cool")); }},
       {L"chassis", [] { return Insert(std::make_shared<Chassis>(L"blades", 0)); }},
   };
   for (const Case &c : cases)
   {
      std::shared_ptr<NetObj> object = c.make();
      std::wstring table(c.table);
      ExecuteSQL((L"ALTER TABLE " + table + L" RENAME TO away").c_str());
      {
         // The capture's scope holds the failing save alone, so the error lines counted cannot
         // come from the save that succeeds further down.
         LogCapture log(0);
         SaveEverything();
         EXPECT_GT(log.errorLines(), 0u) << c.table;
      }
      ExecuteSQL((L"ALTER TABLE away RENAME TO " + table).c_str());
      // The table is back, but nothing has been saved since, so a row found here could only come
      // from the failed save.
      EXPECT_EQ(CountRows(L"object_properties", L"object_id", object->getId()), 0) << c.table;
      EXPECT_EQ(CountRows(L"dc_targets", L"id", object->getId()), 0) << c.table;

      SaveEverything();
      EXPECT_EQ(CountRows(L"object_properties", L"object_id", object->getId()), 1) << c.table;
      EXPECT_EQ(CountRows(c.table, L"id", object->getId()), 1) << c.table;
   }
}
