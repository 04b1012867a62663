// A pair on PostgreSQL (ha-pair.h) under a client's load of creations and
// pushes through the active node's web API: when the active node is killed
// with SIGKILL, or stopped past its lease so that it is fenced, the standby
// that takes over holds the users and groups the old active answered as
// made, changed and deleted, has no row of an item it answered as deleted,
// and holds every creation it answered 201 with the
// id its client got, hands out none of those ids again, and finds stored the
// values answered 204 longer ago than the writers' transaction age; beside
// a device the old active polled, it finds the statuses the pollers gave
// the items stored and the values the old active held longer ago than that
// age, and polls the device within a few intervals; while the pair's
// database refuses connections, no creation is answered as done, and once
// it is back a node is active again, each built-in task standing once.
#include "durability-accounts.h"
#include "durability-checks.h"
#include "durability-polling.h"
#include "ha-pair.h"

#include <db-test-backend.h>
#include <wait-until.h>

#include <gtest/gtest.h>

#include <csignal>

namespace
{
constexpr const char *ADDRESS_A = "127.0.0.1";
constexpr const char *ADDRESS_B = "127.0.0.2";
// Far below the ten intervals of an item taken over as not supported.
constexpr std::chrono::seconds POLLING_RESUMED_WITHIN = 4 * POLLING_INTERVAL;

class PairDurabilityTest : public testing::Test
{
 protected:
   TestFolder m_folder;
   std::unique_ptr<HAPair> m_pair;
   std::string m_password;
   WebEndpoint m_endpointA;
   std::string m_token;
   PushItem m_item{0, 0};

   // The push item is in the database before any load, so only the load's
   // writes are at stake.
   void SetUp() override
   {
      auto facts = PostgresFacts();
      ASSERT_FALSE(facts["ORVANE_TEST_PG_USER"].empty()) << "no PostgreSQL test server (run through ctest)";
      m_pair = std::make_unique<HAPair>(m_folder,
                                        HAPairDatabase{facts["ORVANE_TEST_PG_HOST"], facts["ORVANE_TEST_PG_PORT"],
                                                       facts["ORVANE_TEST_PG_USER"], facts["ORVANE_TEST_PG_DATABASE"]},
                                        HA_FAST_TIMING);
      m_pair->serveWebApi();
      ASSERT_EQ(m_pair->prepare(), "");
      ASSERT_EQ(m_pair->set(WRITER_AGE_SETTING, std::to_string(WRITER_AGE.count())), "");
      ASSERT_EQ(m_pair->startBoth(), "");
      m_password = InitialAdminPassword(m_pair->initOutput());
      ASSERT_FALSE(m_password.empty()) << m_pair->initOutput();
      m_endpointA = endpointOf(m_pair->a(), ADDRESS_A);
      m_token = WebLogin(m_endpointA, m_password);
      ASSERT_FALSE(m_token.empty()) << m_pair->a().log();
      m_item = MakePushItem(m_endpointA, m_token);
      ASSERT_NE(m_item.itemId, 0u) << m_pair->a().log();
      ASSERT_TRUE(WaitUntil(
          [&] { return !m_pair->rows("SELECT item_id FROM items WHERE item_id=" + std::to_string(m_item.itemId)).empty(); }, 60000));
   }

   void TearDown() override { m_pair.reset(); }

   static WebEndpoint endpointOf(SupervisedNode &node, const char *address)
   {
      WebEndpoint endpoint{address, 0};
      WaitUntil([&] { return (endpoint.port = LoggedWebApiPort(node.log())) != 0; }, 60000);
      return endpoint;
   }

   RowReader rowReader() const
   {
      return [this](const std::string &query) { return m_pair->rows(query); };
   }

   // The checks on B once it is active.
   // The changes made before the load: the accounts and an item deleted.
   struct EarlierChanges
   {
      AccountChanges accounts;
      uint32_t deletedItem;
   };

   EarlierChanges makeEarlierChanges(const std::string &prefix)
   {
      EarlierChanges changes{MakeAccountChanges(m_endpointA, m_token, prefix), MakeDeletedItem(m_endpointA, m_token, m_item.objectId)};
      EXPECT_EQ(changes.accounts.failure, "") << m_pair->a().log();
      EXPECT_NE(changes.deletedItem, 0u) << m_pair->a().log();
      return changes;
   }

   void expectTakeoverKeptTheWrites(const WriteLoad &load, WallClock::time_point fault, const EarlierChanges &earlier)
   {
      ASSERT_TRUE(m_pair->b().logHolds("Server activation completed")) << m_pair->b().log();
      WebEndpoint endpointB = endpointOf(m_pair->b(), ADDRESS_B);
      std::string token = WebLogin(endpointB, m_password);
      ASSERT_FALSE(token.empty()) << m_pair->b().log();
      ExpectWritesSurvived(load.answers(), fault, rowReader(), endpointB, token, m_item);
      ExpectAccountChangesSurvived(earlier.accounts, rowReader(), endpointB);
      EXPECT_EQ(DeletedItemRows(rowReader(), earlier.deletedItem), std::set<std::string>{}) << "the item deleted";
   }

   // B polls the device within a few intervals of its first creation
   // answered 201.
   void expectPollingTakenOver(const PolledNode &polled, const PolledValues &seen, WallClock::time_point killed)
   {
      ASSERT_NE(WaitForFirstCreation([this] { return m_pair->b().log(); }, ADDRESS_B, m_password), 0u) << m_pair->b().log();
      EXPECT_TRUE(WaitUntilTrue([&] { return FirstPollAfter(rowReader(), polled, killed).has_value(); }, POLLING_RESUMED_WITHIN.count()))
          << "the new active node stored no uptime within " << POLLING_RESUMED_WITHIN.count() << " s of its first creation answered\n"
          << m_pair->b().log();
      EXPECT_EQ(StoredStatus(rowReader(), polled.uptimeItemId), STATUS_SUPPORTED);
      EXPECT_EQ(StoredStatus(rowReader(), polled.lackingItemId), STATUS_NOT_SUPPORTED);
      std::vector<std::string> values = seen.seenBefore(WritersAgeBefore(killed));
      std::vector<std::string> notStored = PolledValuesNotStored(values, rowReader(), polled);
      EXPECT_TRUE(notStored.empty()) << notStored.size() << " of " << values.size()
                                     << " uptimes the old active held longer ago than the writers' age are not stored";
   }
};

TEST_F(PairDurabilityTest, TheStandbyTakingOverFromAKilledNodeKeepsWhatItAnsweredAsDone)
{
   EarlierChanges earlier = makeEarlierChanges("killed");
   WriteLoad load(m_endpointA, m_token, m_item, "before kill");
   load.start();
   ASSERT_TRUE(WaitForSettledLoad(load)) << m_pair->a().log();
   WallClock::time_point killed = WallClock::now();
   m_pair->a().signal(SIGKILL);
   load.stop();
   expectTakeoverKeptTheWrites(load, killed, earlier);
}

// Beside the client's load, as the writers have the pushes to store too.
TEST_F(PairDurabilityTest, TheStandbyTakingOverFromAKilledNodePollsItsDeviceAsTheOldActiveDid)
{
   PolledDevice device;
   if (!device.unavailable().empty())
      GTEST_SKIP() << device.unavailable();
   PolledNode polled = MakePolledNode(m_endpointA, m_token, device);
   ASSERT_NE(polled.nodeId, 0u) << m_pair->a().log();
   WriteLoad load(m_endpointA, m_token, m_item, "beside polls");
   load.start();
   PolledValues seen;
   ASSERT_TRUE(WaitForPolledState(m_endpointA, m_token, rowReader(), polled, &seen))
       << "statuses " << StoredStatus(rowReader(), polled.uptimeItemId) << " " << StoredStatus(rowReader(), polled.lackingItemId) << "\n"
       << m_pair->a().log();
   seen.watch(m_endpointA, m_token, polled);
   WallClock::time_point killed = WallClock::now();
   m_pair->a().signal(SIGKILL);
   load.stop();
   expectPollingTakenOver(polled, seen, killed);
}

TEST_F(PairDurabilityTest, TheStandbyTakingOverFromAFencedNodeKeepsWhatItAnsweredAsDone)
{
   EarlierChanges earlier = makeEarlierChanges("fenced");
   WriteLoad load(m_endpointA, m_token, m_item, "before fence");
   load.start();
   ASSERT_TRUE(WaitForSettledLoad(load)) << m_pair->a().log();
   WallClock::time_point stopped = WallClock::now();
   m_pair->a().signal(SIGSTOP);
   expectTakeoverKeptTheWrites(load, stopped, earlier);
   // The requests to the stopped node give up meanwhile.
   load.stop();
   m_pair->a().signal(SIGCONT);
   EXPECT_TRUE(m_pair->a().logHolds("Node fenced (")) << m_pair->a().log();
}

// Values may be queued for the writers meanwhile; a creation may not be
// answered before it is stored. Refused past its lease, the active node
// fences itself; once the database is back a node activates on a new term,
// with each built-in task standing once, and creates again.
TEST_F(PairDurabilityTest, WhileThePairsDatabaseRefusesNoCreationIsAnsweredAsDone)
{
   WriteLoad load(m_endpointA, m_token, m_item, "around refusal");
   load.start();
   ASSERT_TRUE(WaitForSettledLoad(load)) << m_pair->a().log();
   WallClock::time_point refused = WallClock::now();
   WallClock::time_point restored;
   {
      RefusingPostgresDatabase refusal(m_pair->databaseName());
      ASSERT_TRUE(refusal.refusing());
      ASSERT_TRUE(WaitForCreationAnswers(load, refused + FAULT_ONSET, 5)) << m_pair->a().log();
      ASSERT_TRUE(m_pair->a().logHolds("Node fenced (")) << m_pair->a().log();
      restored = WallClock::now();
   }
   load.stop();
   std::vector<WriteAnswer> answers = load.answers();
   ExpectNoCreationDoneDuring(answers, refused + FAULT_ONSET, restored);
   ExpectCreationsStored(AcknowledgedCreations(answers), rowReader());

   std::string holder;
   ASSERT_TRUE(WaitUntil(
       [&]
       {
          holder = m_pair->leaseHolder();
          return !holder.empty() && holder.rfind("1|", 0) != 0;
       },
       90000))
       << holder;
   bool onA = holder.ends_with("|node-a");
   SupervisedNode &active = onA ? m_pair->a() : m_pair->b();
   ASSERT_TRUE(active.logHolds("Server activation completed", onA ? 2 : 1)) << active.log();
   EXPECT_EQ(m_pair->rows("SELECT taskid,schedule FROM scheduled_tasks GROUP BY taskid,schedule HAVING count(*)>1"),
             std::set<std::string>{});
   WebEndpoint endpoint = endpointOf(active, onA ? ADDRESS_A : ADDRESS_B);
   std::string token = WebLogin(endpoint, m_password);
   ASSERT_FALSE(token.empty()) << "the active node takes a login on port " << endpoint.port << "\n" << active.log();
   EXPECT_NE(CreateContainer(endpoint, token, "after refusal"), 0u) << active.log();
}
} // namespace
