// A node's ICMP statistic collectors: loaded with the node from its stored
// rows, resized when "ICMP.StatisticPeriod" changes, and their rows deleted
// with the node. SQLite and the PostgreSQL test server.
#include "core-db-environment.h"
#include "lookup-tree.h"
#include "persist-test-object.h"

#include <ovcore-kernel-configvars.h>
#include <ovcore-objects.h>

#include <ovsrvflags.h>

#include <string>
#include <vector>

namespace
{
class NodeIcmpStatistics : public testing::Test
{
 protected:
   void SetUp() override
   {
      SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
      SetServerFlag(AF_COLLECT_ICMP_STATISTICS);
      ExecuteSQL(L"DELETE FROM icmp_statistics");
      ASSERT_TRUE(ConfigWriteInt(L"ICMP.StatisticPeriod", 4, true));
   }
   void TearDown() override
   {
      ResetObjectStore();
      ClearServerFlag(AF_COLLECT_ICMP_STATISTICS);
   }

   // The node saved before its statistics rows are stored: a save writes
   // the collectors the node holds in place of the stored ones.
   static std::shared_ptr<Node> Saved(const std::shared_ptr<Node> &node)
   {
      EXPECT_TRUE(SaveInTransaction(*node));
      return node;
   }

   // The node dropped from the store and loaded again as the tree load does.
   static std::shared_ptr<Node> Reloaded(const std::shared_ptr<Node> &node)
   {
      ResetObjectStore();
      auto loaded = std::make_shared<Node>();
      PooledConnection hdb;
      StatementCache cache;
      EXPECT_TRUE(loaded->loadFromDatabase(hdb, node->getId(), cache.slots));
      NetObjInsert(loaded, false, false);
      return loaded;
   }

   static void StoreRow(uint32_t nodeId, const wchar_t *target, const wchar_t *figuresAndSamples)
   {
      std::wstring sql = L"INSERT INTO icmp_statistics (object_id,poll_target,min_response_time,max_response_time,avg_response_time,"
                         L"last_response_time,packet_loss,jitter,sample_count,raw_response_times) VALUES (" +
                         std::to_wstring(nodeId) + L",'" + target + L"'," + figuresAndSamples + L")";
      ExecuteSQL(sql.c_str());
   }

   // last, min, max, average, loss, jitter; empty when the target has none.
   static std::vector<uint32_t> Figures(const Node &node, const wchar_t *target)
   {
      uint32_t f[6];
      if (!node.getIcmpStatistics(target, &f[0], &f[1], &f[2], &f[3], &f[4], &f[5]))
         return {};
      return std::vector<uint32_t>(f, f + 6);
   }

   static std::vector<std::wstring> Targets(const Node &node)
   {
      StringList list = node.getIcmpStatCollectors();
      std::vector<std::wstring> targets;
      for (int i = 0; i < list.size(); i++)
         targets.push_back(list.get(i));
      return targets;
   }
};
} // namespace

TEST_F(NodeIcmpStatistics, LoadedNodeTakesTheStoredFiguresAndAddsAnEmptyPrimaryTarget)
{
   auto node = Saved(Insert(std::make_shared<Node>(L"pinged", Address(L"10.4.0.1"), 0)));
   StoreRow(node->getId(), L"A:10.4.0.9", L"10,40,25,40,0,15,4,'00A014028028'");
   std::shared_ptr<Node> loaded = Reloaded(node);
   EXPECT_EQ(Targets(*loaded), (std::vector<std::wstring>{L"A:10.4.0.9", L"PRI"}));
   EXPECT_EQ(Figures(*loaded, L"A:10.4.0.9"), (std::vector<uint32_t>{40, 10, 40, 25, 0, 15}));
   EXPECT_EQ(Figures(*loaded, L"PRI"), std::vector<uint32_t>());
   EXPECT_EQ(Figures(*loaded, L"N:eth0"), std::vector<uint32_t>());

   ASSERT_TRUE(DeleteInTransaction(*loaded));
   EXPECT_EQ(CountRows(L"icmp_statistics", L"object_id", node->getId()), 0);
}

// A save of the runtime data writes a collector only when it changed since
// its last committed write: the loaded one is as stored, the new one for the
// primary address has no row until the first save has written it.
TEST_F(NodeIcmpStatistics, RuntimeDataWritesOnlyTheCollectorsChangedSinceTheirLastWrite)
{
   auto node = Saved(Insert(std::make_shared<Node>(L"pinged", Address(L"10.4.0.2"), 0)));
   StoreRow(node->getId(), L"A:10.4.0.9", L"10,40,25,40,0,15,4,'00A014028028'");
   std::shared_ptr<Node> loaded = Reloaded(node);
   ExecuteSQL((L"UPDATE icmp_statistics SET min_response_time=99 WHERE object_id=" + std::to_wstring(node->getId())).c_str());
   std::wstring primaryRow = L"SELECT COUNT(*) FROM icmp_statistics WHERE poll_target='PRI' AND object_id=" + std::to_wstring(node->getId());
   {
      PooledConnection hdb;
      ASSERT_TRUE(loaded->saveRuntimeData(hdb));
   }
   EXPECT_EQ(QueryValue(primaryRow.c_str()), L"1") << "the new collector is written";
   EXPECT_EQ(QueryValue((L"SELECT min_response_time FROM icmp_statistics WHERE poll_target='A:10.4.0.9' AND object_id=" +
                         std::to_wstring(node->getId()))
                            .c_str()),
             L"99")
       << "the loaded collector is not written again";

   ExecuteSQL((L"DELETE FROM icmp_statistics WHERE poll_target='PRI' AND object_id=" + std::to_wstring(node->getId())).c_str());
   {
      PooledConnection hdb;
      ASSERT_TRUE(loaded->saveRuntimeData(hdb));
   }
   EXPECT_EQ(QueryValue(primaryRow.c_str()), L"0") << "a written collector is not written again";
}

TEST_F(NodeIcmpStatistics, PeriodChangeResizesEveryNodesCollectors)
{
   auto first = Saved(Insert(std::make_shared<Node>(L"first", Address(L"10.4.0.2"), 0)));
   auto second = Saved(Insert(std::make_shared<Node>(L"second", Address(L"10.4.0.3"), 0)));
   // Samples 10, 20, 40, 40 and 10, lost, 30: the newest two are 40, 40 and lost, 30.
   StoreRow(first->getId(), L"PRI", L"10,40,27,40,0,15,4,'00A014028028'");
   StoreRow(second->getId(), L"PRI", L"10,30,20,30,33,20,3,'00AFFF01E'");
   std::shared_ptr<Node> reloadedSecond = Reloaded(second);
   auto reloadedFirst = std::make_shared<Node>();
   {
      PooledConnection hdb;
      StatementCache cache;
      ASSERT_TRUE(reloadedFirst->loadFromDatabase(hdb, first->getId(), cache.slots));
   }
   NetObjInsert(reloadedFirst, false, false);

   ASSERT_TRUE(ConfigWriteInt(L"ICMP.StatisticPeriod", 2, true));
   EXPECT_EQ(Figures(*reloadedFirst, L"PRI"), (std::vector<uint32_t>{40, 40, 40, 40, 0, 0}));
   EXPECT_EQ(Figures(*reloadedSecond, L"PRI"), (std::vector<uint32_t>{30, 30, 30, 30, 50, 0}));
}

TEST_F(NodeIcmpStatistics, NodeWithoutIcmpStatisticsLoadsNoCollector)
{
   ClearServerFlag(AF_COLLECT_ICMP_STATISTICS);
   auto node = Saved(Insert(std::make_shared<Node>(L"quiet", Address(L"10.4.0.4"), 0)));
   StoreRow(node->getId(), L"PRI", L"1,1,1,1,0,0,1,'001'");
   EXPECT_TRUE(Targets(*Reloaded(node)).empty());
}
