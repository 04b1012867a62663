// The activation of a standby in a real pair (ha-pair-fixture.h): the
// active node shows how far a standby that came back after a fence applied
// the journal; a standby whose database sessions were ended while it stood
// by activates on fresh connections with every stored task; an activation
// that cannot load a table it needs (its tasks, one loaded first, one loaded
// among the last) fails, comes back as standby and activates again; the
// built-in tasks stand once whatever the activations before.
#include "ha-pair-fixture.h"

#include <csignal>
#include <set>
#include <string>
#include <vector>

namespace
{
// The number after the label of an "ha status" line; -1 without the line.
long long StatusNumber(const std::string &status, const std::string &label)
{
   size_t at = status.find(label);
   if (at == std::string::npos)
      return -1;
   at = status.find(": ", at);
   return (at == std::string::npos) ? -1 : std::stoll(status.substr(at + 2));
}

class HAPairActivationTest : public HAPairFixture
{
 protected:
   // Built-in handlers that stand more than once.
   std::set<std::string> repeatedBuiltInTasks() const
   {
      return m_pair->rows("SELECT taskId,count(*) FROM scheduled_tasks WHERE (flags & 8)<>0 AND schedule<>'' GROUP BY taskId "
                          "HAVING count(*)>1");
   }

   // Only B's sessions of the pair's own database.
   void endSessionsOfB() const
   {
      m_pair->rows("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname=current_database() AND "
                   "application_name='orvane-b'");
   }
};

// A fenced A comes back as a standby that is level with the journal: B,
// active now, has had no batch of it applied and knows its position only
// from what A reports when the channel opens.
TEST_F(HAPairActivationTest, TheActiveNodeShowsTheWatermarkTheStandbyApplied)
{
   m_pair->a().signal(SIGSTOP);
   ASSERT_TRUE(m_pair->b().logHolds("Server activation completed")) << m_pair->b().log();
   m_pair->a().signal(SIGCONT);
   ASSERT_TRUE(m_pair->a().logHolds("Server is running in cluster standby mode", 2)) << m_pair->a().log();
   std::string standby, active;
   ASSERT_TRUE(WaitUntilTrue(
       [&]
       {
          standby = m_pair->a().console("ha status");
          active = m_pair->b().console("ha status");
          long long applied = StatusNumber(standby, "Applied watermark");
          return applied > 0 && StatusNumber(active, "Peer watermark") == applied;
       },
       60))
       << "standby:\n"
       << standby << "active:\n"
       << active;
   EXPECT_EQ(m_pair->a().stop(), 0);
   EXPECT_EQ(m_pair->b().stop(), 0);
}

TEST_F(HAPairActivationTest, AStandbyWhoseSessionsEndedActivatesWithEveryTaskLoaded)
{
   std::string tasks = m_pair->value("SELECT count(*) FROM scheduled_tasks");
   endSessionsOfB();
   m_pair->a().signal(SIGKILL);
   ASSERT_TRUE(m_pair->b().logHolds("Server activation completed")) << m_pair->b().log();
   EXPECT_EQ(m_pair->b().log().find("Cannot load scheduled tasks from database"), std::string::npos) << m_pair->b().log();
   EXPECT_EQ(m_pair->b().exits(), std::vector<int>{});
   EXPECT_EQ(m_pair->value("SELECT count(*) FROM scheduled_tasks"), tasks);
   EXPECT_EQ(repeatedBuiltInTasks(), std::set<std::string>{});
   EXPECT_EQ(m_pair->b().stop(), 0);
}

// A table the activation loads, and the line that names its failed load.
struct UnreadableTable
{
   const char *table;
   const char *failure;
};

class HAPairUnreadableTableTest : public HAPairActivationTest, public testing::WithParamInterface<UnreadableTable>
{
};

// Renamed while A still runs, so B's activation is the first to miss it.
TEST_P(HAPairUnreadableTableTest, AnActivationThatCannotLoadATableFailsAndIsTriedAgain)
{
   const std::string table = GetParam().table;
   std::string tasks = m_pair->value("SELECT count(*) FROM scheduled_tasks");
   m_pair->rows("ALTER TABLE " + table + " RENAME TO " + table + "_away");
   m_pair->a().signal(SIGKILL);
   bool failed = m_pair->b().logHolds("Server activation failed; restarting into standby");
   m_pair->rows("ALTER TABLE " + table + "_away RENAME TO " + table);
   ASSERT_TRUE(failed) << m_pair->b().log();
   EXPECT_TRUE(m_pair->b().logHolds(GetParam().failure));

   ASSERT_TRUE(m_pair->b().logHolds("Server activation completed")) << m_pair->b().log();
   EXPECT_EQ(m_pair->b().exits(), std::vector<int>{94});
   EXPECT_EQ(m_pair->value("SELECT count(*) FROM scheduled_tasks"), tasks);
   EXPECT_EQ(repeatedBuiltInTasks(), std::set<std::string>{});
   EXPECT_EQ(m_pair->b().stop(), 0);
}

INSTANTIATE_TEST_SUITE_P(Loads, HAPairUnreadableTableTest,
                         testing::Values(UnreadableTable{"scheduled_tasks", "Unable to load scheduled tasks"},
                                         UnreadableTable{"geo_areas", "Unable to load geo areas from database"},
                                         UnreadableTable{"snmp_trap_cfg", "Unable to load SNMP trap mappings from database"}),
                         [](const testing::TestParamInfo<UnreadableTable> &info) { return std::string(info.param.table); });
} // namespace
