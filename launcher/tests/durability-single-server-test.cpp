// A single server under a client's load of creations and pushes through its
// web API, on SQLite and on PostgreSQL: killed with SIGKILL and started
// again, it holds the users and groups it answered as made, changed and
// deleted, has no row of an item it answered as deleted, and holds every
// creation it answered 201 with the id its client got,
// hands out none of those ids again, and has stored the values it answered
// 204 longer ago than the writers' transaction age; while its database
// refuses (a PostgreSQL database closed to connections, a SQLite file under
// another connection's write lock) it answers no creation as done, and a
// setting changed through the web API or the console is refused while the
// database refuses, keeping its value. A node made through the web API and
// its server stopped and started again serves the values collected before
// and stores new ones in its own tables. Killed under OTLP senders at full
// rate, with the writers' queue deep and some requests refused with 503,
// it holds every point it answered 200 longer ago than the writers' age.
#include "durability-accounts.h"
#include "durability-checks.h"
#include "otlp-objects.h"
#include "server-run-fixture.h"
#include "sustained-otlp-load.h"

#include <wait-until.h>

#include <jansson.h>

#include <csignal>

namespace
{
// How long the full-rate senders send beyond the writers' age and the room
// before the kill: the points owed are that span of answers, and the
// queue is full for most of it.
constexpr std::chrono::seconds SUSTAINED_SPAN_OWED{6};
constexpr size_t MISSING_ROUNDS_SHOWN = 20;

class SingleServerDurabilityTest : public ServerRunTest
{
 protected:
   std::unique_ptr<OrvanedProcess> m_server;
   std::string m_password;
   WebEndpoint m_endpoint;
   std::string m_token;
   PushItem m_item{0, 0};
   std::unique_ptr<RefusingPostgresDatabase> m_refusal;
   db_handle_t *m_lockHolder = nullptr;
   std::unique_ptr<LockedSQLiteDatabase> m_lock;

   // The push item is saved before any load, so only the load's writes are
   // at stake.
   void SetUp() override
   {
      ServerRunTest::SetUp();
      if (HasFatalFailure())
         return;
      m_password = InitialAdminPassword(m_initOutput);
      ASSERT_FALSE(m_password.empty()) << m_initOutput;
      m_config = writeConfig("orvaned.conf", m_log, "Module = restapi\nModule = otlp\n[RESTAPI]\nPort = 0\nAddress = 127.0.0.1\n");
      const std::pair<std::string, std::string> variables[] = {{"Client.ListenerPort", "0"},
                                                               {WRITER_AGE_SETTING, std::to_string(WRITER_AGE.count())}};
      for (const auto &[name, value] : variables)
      {
         RunResult set = RunOrvaned({"-c", m_config, "set", name, value}, m_folder, environment(), OVDBMGR_PATH);
         ASSERT_EQ(set.exitCode, 0) << set.output;
      }
      ASSERT_TRUE(execute(HOST_NAME_MATCHING_RULE));
      ASSERT_NO_FATAL_FAILURE(startServer());
      m_item = MakePushItem(m_endpoint, m_token);
      ASSERT_NE(m_item.itemId, 0u) << log();
      m_server->sendLine("sync");
      ASSERT_TRUE(
          WaitUntil([&] { return !rows("SELECT item_id FROM items WHERE item_id=" + std::to_string(m_item.itemId)).empty(); }, 60000))
          << log();
   }

   void TearDown() override
   {
      restoreDatabase();
      if (m_server != nullptr)
      {
         m_server->sendLine("down");
         m_server->waitForExit();
      }
   }

   // A fresh log for each run, so the port read is this run's.
   void startServer()
   {
      unlink(m_log.c_str());
      m_server = startConsole();
      ASSERT_TRUE(WaitForFileText(m_log, "Web API initialized on ")) << m_server->output();
      m_endpoint = WebEndpoint{"127.0.0.1", LoggedWebApiPort(log())};
      m_token = WebLogin(m_endpoint, m_password);
      ASSERT_FALSE(m_token.empty()) << log();
   }

   void kill()
   {
      m_server->sendSignal(SIGKILL);
      EXPECT_EQ(m_server->waitForExit(), 128 + SIGKILL);
      m_server.reset();
   }

   bool refuseDatabase()
   {
      if (isPostgres())
      {
         m_refusal = std::make_unique<RefusingPostgresDatabase>(m_databaseName);
         return m_refusal->refusing();
      }
      m_lockHolder = connectDatabase();
      m_lock = std::make_unique<LockedSQLiteDatabase>(m_lockHolder);
      return m_lock->locked();
   }

   void restoreDatabase()
   {
      m_refusal.reset();
      m_lock.reset();
      if (m_lockHolder != nullptr)
         DBDisconnect(m_lockHolder);
      m_lockHolder = nullptr;
   }

   bool execute(const std::string &statement) const
   {
      db_handle_t *db = connectDatabase();
      bool done = (db != nullptr) && DBQuery(db, Wide(statement).c_str());
      if (db != nullptr)
         DBDisconnect(db);
      return done;
   }

   std::set<std::string> rows(const std::string &query) const
   {
      std::set<std::string> lines;
      db_handle_t *db = connectDatabase();
      if (db == nullptr)
         return lines;
      db_result_t *result = DBSelect(db, Wide(query).c_str());
      for (int row = 0; (result != nullptr) && (row < DBGetNumRows(result)); row++)
      {
         std::string line;
         for (int column = 0; column < DBGetNumColumns(result); column++)
            line += (column > 0 ? "|" : "") + Narrow(DBGetFieldAsString(result, row, column).cstr());
         lines.insert(line);
      }
      if (result != nullptr)
         DBFreeResult(result);
      DBDisconnect(db);
      return lines;
   }

   RowReader rowReader() const
   {
      return [this](const std::string &query) { return rows(query); };
   }

   void push(const PushItem &item, int value)
   {
      WebReply pushed = WebRequest(m_endpoint, "POST", "/v1/push-data", m_token,
                                   "[{\"objectId\":" + std::to_string(item.objectId) + ",\"dciId\":" + std::to_string(item.itemId) +
                                       ",\"value\":" + std::to_string(value) + "}]");
      EXPECT_EQ(pushed.status, 204) << pushed.body;
   }

   // The item's stored values as the web API serves them, in any order.
   std::set<std::string> history(const PushItem &item) const
   {
      WebReply reply = WebRequest(m_endpoint, "GET",
                                  "/v1/objects/" + std::to_string(item.objectId) + "/data-collection/" + std::to_string(item.itemId) +
                                      "/history?timeTo=" + std::to_string(time(nullptr) + 3600),
                                  m_token);
      std::set<std::string> values;
      json_t *root = json_loads(reply.body.c_str(), 0, nullptr);
      size_t index;
      json_t *row;
      json_array_foreach(json_object_get(root, "values"), index, row)
      {
         json_t *value = json_object_get(row, "value");
         values.insert(json_is_string(value) ? json_string_value(value) : std::to_string(json_integer_value(value)));
      }
      json_decref(root);
      return values;
   }
};

TEST_P(SingleServerDurabilityTest, AKilledServerKeepsWhatItAnsweredAsDoneAndReusesNoId)
{
   AccountChanges accounts = MakeAccountChanges(m_endpoint, m_token, "killed");
   ASSERT_EQ(accounts.failure, "") << log();
   uint32_t deletedItem = MakeDeletedItem(m_endpoint, m_token, m_item.objectId);
   ASSERT_NE(deletedItem, 0u) << log();
   WriteLoad load(m_endpoint, m_token, m_item, "before kill");
   load.start();
   ASSERT_TRUE(WaitForSettledLoad(load)) << log();
   WallClock::time_point killed = WallClock::now();
   kill();
   load.stop();

   ASSERT_NO_FATAL_FAILURE(startServer());
   ExpectWritesSurvived(load.answers(), killed, rowReader(), m_endpoint, m_token, m_item);
   ExpectAccountChangesSurvived(accounts, rowReader(), m_endpoint);
   EXPECT_EQ(DeletedItemRows(rowReader(), deletedItem), std::set<std::string>{}) << "the item deleted";
}

// At the server's own queue bound; the kill comes once the points owed
// span seconds of a full queue, which on PostgreSQL once held more than
// the room of the writers' work.
TEST_P(SingleServerDurabilityTest, AKilledServerUnderFullRateOtlpSendersKeepsThePointsItAnsweredLongerAgoThanTheWritersAge)
{
   std::vector<PlainNode> nodes = MakePlainNodes(m_endpoint, m_token);
   ASSERT_FALSE(nodes.empty()) << log();
   SustainedOtlpLoad load(m_endpoint, m_token, nodes);
   load.start();
   ASSERT_TRUE(WaitUntil([&] { return load.pointsOwed(WritersAgeBefore(WallClock::now()) - SUSTAINED_SPAN_OWED) > 0; }, 120000))
       << load.requestsAnswered(200) << " requests answered 200\n"
       << log();
   WallClock::time_point killed = WallClock::now();
   kill();
   load.stop();

   ASSERT_NO_FATAL_FAILURE(startServer());
   std::vector<std::string> missing = load.roundsNotStored(WritersAgeBefore(killed), rowReader());
   size_t lacking = missing.size();
   missing.resize(std::min(missing.size(), MISSING_ROUNDS_SHOWN));
   EXPECT_TRUE(missing.empty()) << lacking << " requests answered 200 lack points, of " << load.pointsOwed(WritersAgeBefore(killed))
                                << " points owed (" << load.requestsAnswered(200) << " requests answered 200, "
                                << load.requestsAnswered(503) << " 503); the first as sender/round (points missing): "
                                << testing::PrintToString(missing);
}

// Values may be queued for the writers meanwhile; a creation may not be
// answered before it is stored.
TEST_P(SingleServerDurabilityTest, WhileTheDatabaseRefusesNoCreationIsAnsweredAsDone)
{
   WriteLoad load(m_endpoint, m_token, m_item, "around refusal");
   load.start();
   ASSERT_TRUE(WaitForSettledLoad(load)) << log();
   WallClock::time_point refused = WallClock::now();
   ASSERT_TRUE(refuseDatabase());
   ASSERT_TRUE(WaitForCreationAnswers(load, refused + FAULT_ONSET, 5)) << log();
   WallClock::time_point restored = WallClock::now();
   restoreDatabase();

   ASSERT_TRUE(WaitUntil([&] { return !CreationsAnsweredAsDone(load.answers(), restored, WallClock::time_point::max()).empty(); }, 90000))
       << "no creation is done again once the database is back\n"
       << log();
   load.stop();
   std::vector<WriteAnswer> answers = load.answers();
   ExpectNoCreationDoneDuring(answers, refused + FAULT_ONSET, restored);
   ExpectCreationsStored(AcknowledgedCreations(answers), rowReader());
}

// The request is answered while the database still refuses, so a client
// waiting on a server that waits for the database would get no answer at
// all; the guard on the wait leaves room for a slow machine and measures
// nothing.
TEST_P(SingleServerDurabilityTest, ASettingChangedWhileTheDatabaseRefusesIsRefusedAndKeepsItsValue)
{
   if (!isPostgres())
      GTEST_SKIP() << "a locked SQLite file answers a write at its busy time-out already";
   const std::string name = "Agent.RestartWaitTime";
   const std::string storedValue = "SELECT var_value FROM config WHERE var_name='" + name + "'";
   ASSERT_EQ(rows(storedValue), std::set<std::string>{"0"});
   ASSERT_TRUE(refuseDatabase());
   WebReply changed = WebRequest(m_endpoint, "PUT", "/v1/server-config/" + name, m_token, R"({"value":"30"})", 60);
   m_server->sendLine("set " + name + " 45");
   bool consoleRefused = m_server->waitForOutput("ERROR: cannot update configuration variable " + name, 60);
   restoreDatabase();
   EXPECT_EQ(changed.status, 503) << changed.body << "\n" << log();
   EXPECT_TRUE(consoleRefused) << m_server->output();

   EXPECT_EQ(rows(storedValue), std::set<std::string>{"0"});
   m_server->sendLine("get " + name);
   EXPECT_TRUE(m_server->waitForOutput(name + " = 0")) << "the server's own copy keeps the value\n" << m_server->output();
}

// Its data tables are made with the node; the load after the restart must
// find the node's values in them and write new ones there.
TEST_P(SingleServerDurabilityTest, ANodeKeepsItsCollectedDataAcrossARestart)
{
   // Every poll off: the address answers nothing.
   WebReply node = WebRequest(m_endpoint, "POST", "/v1/objects", m_token,
                              R"({"class":"node","name":"restarted-node","ipAddress":"192.0.2.77","creationFlags":3911})");
   uint32_t nodeId = LocatedId(node);
   ASSERT_EQ(node.status, 201) << node.body << "\n" << log();
   WebReply item = WebRequest(m_endpoint, "POST", "/v1/objects/" + std::to_string(nodeId) + "/data-collection/configuration", m_token,
                              R"({"type":"item","name":"Restart.Value","origin":"push","dataType":"int64"})");
   PushItem pushed{nodeId, LocatedItemId(item)};
   ASSERT_EQ(item.status, 201) << item.body << "\n" << log();
   push(pushed, 41);
   ASSERT_TRUE(WaitUntil([&] { return history(pushed) == std::set<std::string>{"41"}; }, 60000)) << log();

   m_server->sendLine("down");
   ASSERT_EQ(m_server->waitForExit(), 0) << log();
   ASSERT_NO_FATAL_FAILURE(startServer());
   EXPECT_EQ(history(pushed), std::set<std::string>{"41"}) << log();
   push(pushed, 42);
   EXPECT_TRUE(WaitUntil([&] { return history(pushed) == std::set<std::string>{"41", "42"}; }, 60000)) << log();
   EXPECT_EQ(rows("SELECT idata_value FROM idata_" + std::to_string(nodeId)), (std::set<std::string>{"41", "42"}));
}

INSTANTIATE_TEST_SUITE_P(Engines, SingleServerDurabilityTest, testing::ValuesIn(BackendsUnderTest(false)), BackendName);
} // namespace
