// What the pollers keep about an item survives a restart or a takeover: the
// collector of a started server polls an SNMP item from the test snmpd, the
// syncer's pass saves its owner, the raw data writer its last poll, and a
// node loaded afresh from the database finds the item as the pollers left
// it, not as it was last saved for another reason.
#include "collector-environment.h"
#include "core-db-environment.h"
#include "lookup-tree.h"
#include "objects/tests/persist-test-object.h"
#include "snmp-peer.h"
#include "writer-fixture.h"

#include <ovcore-datacoll-item.h>
#include <ovcore-objects.h>

#include <string>

namespace
{
testing::Environment *const s_environment = testing::AddGlobalTestEnvironment(new CollectorEnvironment());

const uint32_t ITEM_ID = 9301;
const uint32_t MISSING_SOURCE_NODE = 999999;

// One pass of the syncer over the object store, as the running server makes it.
void RunSyncerPass()
{
   PooledConnection hdb;
   SaveObjects(hdb, 0, false);
}

std::wstring StoredItemStatus()
{
   return QueryValue((L"SELECT status FROM items WHERE item_id=" + std::to_wstring(ITEM_ID)).c_str());
}

int64_t StoredLastPollTime()
{
   std::wstring text = QueryValue((L"SELECT last_poll_time FROM raw_dci_values WHERE item_id=" + std::to_wstring(ITEM_ID)).c_str());
   return (text == L"<none>") ? 0 : std::stoll(text);
}

class PollerStateTest : public testing::Test
{
 protected:
   void SetUp() override
   {
      g_statusPollingInterval = 60;
      device = Insert(std::make_shared<Node>(L"snmp-host", Address(L"127.0.0.1"), 0));
      device->setCapabilities(NC_IS_SNMP);
      device->setSnmpPort(SnmpPeer::get().agentPort());
      device->setSnmpSecurityContext(SNMP_SecurityContext("public"));
   }
   void TearDown() override
   {
      ResetObjectStore();
      ClearTables({L"items"});
   }

   // sysName every second, first collected through a source node that does
   // not exist, which the poller reports as not supported.
   std::shared_ptr<DCItem> addItem()
   {
      auto created = new DCItem(ITEM_ID, L".1.3.6.1.2.1.1.5.0", DCI_ORIGIN_SNMP, DCI_DATA_TYPE_STRING, DCI_SCHEDULE_CUSTOM, L"1",
                                DCI_RETENTION_DEFAULT, nullptr, device);
      created->setSourceNode(MISSING_SOURCE_NODE);
      EXPECT_TRUE(device->addDCObject(created, false, false));
      return std::static_pointer_cast<DCItem>(device->getDCObjectById(ITEM_ID, 0));
   }

   std::shared_ptr<DCItem> loadItem()
   {
      auto loaded = std::make_shared<Node>();
      PooledConnection hdb;
      StatementCache cache;
      EXPECT_TRUE(loaded->loadFromDatabase(hdb, device->getId(), cache.slots));
      return std::dynamic_pointer_cast<DCItem>(loaded->getDCObjectById(ITEM_ID, 0));
   }

   std::shared_ptr<Node> device;
};

// The item is stored once while not supported; once the poller collects it
// it is supported in memory only, until the syncer's next pass stores that.
TEST_F(PollerStateTest, AFreshLoadFindsTheItemSupportedWithItsLastPoll)
{
   REQUIRE_SNMP_PEER();
   WriterRun writers(true, {{L"DBWriter.RawDataFlushInterval", L"1"}});
   std::shared_ptr<DCItem> item = addItem();
   ASSERT_TRUE(WaitUntil([&] { return item->getStatus() == ITEM_STATUS_NOT_SUPPORTED && !item->isBusy(); }, 20000));
   RunSyncerPass();
   ASSERT_EQ(StoredItemStatus(), std::to_wstring(ITEM_STATUS_NOT_SUPPORTED));

   // The source set right again, and due at once instead of after an
   // unsupported item's longer interval.
   item->setSourceNode(0);
   item->setLastPollTime(0);
   ASSERT_TRUE(WaitUntil([&] { return item->getStatus() == ITEM_STATUS_ACTIVE && item->getLastValueTimestamp() > 0; }, 20000));
   RunSyncerPass();
   EXPECT_EQ(StoredItemStatus(), std::to_wstring(ITEM_STATUS_ACTIVE));
   ASSERT_TRUE(WaitUntil([] { return StoredLastPollTime() > 0; }, 20000));
   int64_t storedPoll = StoredLastPollTime();

   // The poller goes on meanwhile, so the load may find a later poll.
   std::shared_ptr<DCItem> loaded = loadItem();
   ASSERT_NE(loaded, nullptr);
   EXPECT_EQ(loaded->getStatus(), ITEM_STATUS_ACTIVE);
   EXPECT_GE(loaded->getLastPollTime(), storedPoll);
   EXPECT_LE(loaded->getLastPollTime(), item->getLastPollTime());
}
} // namespace
