// The checks and faults of the durability tests (see durability-checks.h).
#include "durability-checks.h"

#include <db-test-backend.h>
#include <gtest/gtest.h>
#include <wait-until.h>

#include <csignal>
#include <sstream>

namespace
{
// A line to the console of a server that died must fail, not end the test.
const bool s_brokenPipesIgnored = signal(SIGPIPE, SIG_IGN) != SIG_ERR;

// Creations made after a fault to see whether an old id comes back.
constexpr int CREATIONS_AFTER_FAULT = 20;
constexpr size_t SETTLED_CREATIONS = 20;
constexpr size_t SETTLED_PUSHES = 10;

template <typename T> std::string Listed(const std::vector<T> &values)
{
   std::ostringstream text;
   for (size_t i = 0; i < values.size(); i++)
      text << (i > 0 ? " " : "") << values[i];
   return text.str();
}

bool ServedWithName(const WebEndpoint &endpoint, const std::string &token, uint32_t id, const std::string &name)
{
   WebReply reply = WebRequest(endpoint, "GET", "/v1/objects/" + std::to_string(id), token);
   return reply.status == 200 && reply.body.find("\"name\":\"" + name + "\"") != std::string::npos;
}

void ExpectCreationsServed(const std::map<uint32_t, std::string> &acknowledged, const WebEndpoint &endpoint, const std::string &token)
{
   std::vector<uint32_t> missing;
   for (const auto &[id, name] : acknowledged)
   {
      if (!ServedWithName(endpoint, token, id, name))
         missing.push_back(id);
   }
   EXPECT_TRUE(missing.empty()) << missing.size() << " of " << acknowledged.size()
                                << " creations answered 201 are not in the serving server's memory: " << Listed(missing);
}

void ExpectNoIdHandedOutAgain(const std::map<uint32_t, std::string> &acknowledged, const WebEndpoint &endpoint, const std::string &token)
{
   std::vector<uint32_t> reused;
   int refused = 0;
   for (int i = 0; i < CREATIONS_AFTER_FAULT; i++)
   {
      uint32_t id = CreateContainer(endpoint, token, "after fault " + std::to_string(i));
      if (id == 0)
         refused++;
      else if (acknowledged.count(id) != 0)
         reused.push_back(id);
   }
   EXPECT_EQ(refused, 0) << "creations after the fault refused";
   EXPECT_TRUE(reused.empty()) << reused.size() << " of " << CREATIONS_AFTER_FAULT
                               << " ids handed out after the fault had been handed out before for other objects: " << Listed(reused);
}

void ExpectValuesStored(const std::vector<int64_t> &acknowledged, const RowReader &rows, const PushItem &item)
{
   std::set<std::string> stored = rows("SELECT idata_value FROM idata_" + std::to_string(item.objectId) +
                                       " WHERE item_id=" + std::to_string(item.itemId));
   std::vector<int64_t> missing;
   for (int64_t value : acknowledged)
   {
      if (stored.count(std::to_string(value)) == 0)
         missing.push_back(value);
   }
   EXPECT_TRUE(missing.empty()) << missing.size() << " of " << acknowledged.size()
                                << " values answered 204 before the writers' age are not stored: " << Listed(missing);
}

size_t CreationAnswersSentAfter(const std::vector<WriteAnswer> &answers, WallClock::time_point moment)
{
   size_t count = 0;
   for (const WriteAnswer &answer : answers)
   {
      if (answer.kind == WriteKind::CREATION && answer.sent > moment)
         count++;
   }
   return count;
}

WallClock::time_point WritersAgeBefore(WallClock::time_point moment)
{
   return moment - std::chrono::seconds(WRITER_AGE_SECONDS + SLOW_MACHINE_ROOM_SECONDS);
}
} // namespace

PushItem MakePushItem(const WebEndpoint &endpoint, const std::string &token)
{
   WebReply collector =
       WebRequest(endpoint, "POST", "/v1/objects", token,
                  "{\"class\":\"Collector\",\"name\":\"pushed values\",\"parentId\":" + std::to_string(CONTAINER_PARENT_ID) + "}");
   uint32_t objectId = LocatedId(collector);
   if (collector.status != 201 || objectId == 0)
      return PushItem{0, 0};
   WebReply item = WebRequest(endpoint, "POST", "/v1/objects/" + std::to_string(objectId) + "/data-collection/configuration", token,
                              "{\"type\":\"item\",\"name\":\"Pushed.Value\",\"origin\":\"push\",\"dataType\":\"int64\"}");
   const std::string prefix = "/data-collection/configuration/";
   size_t at = item.location.rfind(prefix);
   if (item.status != 201 || at == std::string::npos)
      return PushItem{0, 0};
   return PushItem{objectId, static_cast<uint32_t>(std::stoul(item.location.substr(at + prefix.size())))};
}

bool WaitForSettledLoad(const WriteLoad &load, int timeoutSeconds)
{
   return WaitUntil(
       [&] {
          std::vector<WriteAnswer> answers = load.answers();
          return AcknowledgedCreations(answers).size() >= SETTLED_CREATIONS &&
                 AcknowledgedPushes(answers, WritersAgeBefore(WallClock::now())).size() >= SETTLED_PUSHES;
       },
       timeoutSeconds * 1000);
}

bool WaitForCreationAnswers(const WriteLoad &load, WallClock::time_point sentAfter, size_t count, int timeoutSeconds)
{
   return WaitUntil([&] { return CreationAnswersSentAfter(load.answers(), sentAfter) >= count; }, timeoutSeconds * 1000);
}

void ExpectWritesSurvived(const std::vector<WriteAnswer> &answers, WallClock::time_point fault, const RowReader &rows,
                          const WebEndpoint &endpoint, const std::string &token, const PushItem &item)
{
   std::map<uint32_t, std::string> acknowledged = AcknowledgedCreations(answers);
   ExpectCreationsStored(acknowledged, rows);
   ExpectCreationsServed(acknowledged, endpoint, token);
   ExpectNoIdHandedOutAgain(acknowledged, endpoint, token);
   ExpectValuesStored(AcknowledgedPushes(answers, WritersAgeBefore(fault)), rows, item);
}

void ExpectCreationsStored(const std::map<uint32_t, std::string> &acknowledged, const RowReader &rows)
{
   std::set<std::string> stored = rows("SELECT object_id,name FROM object_properties");
   std::vector<uint32_t> missing;
   for (const auto &[id, name] : acknowledged)
   {
      if (stored.count(std::to_string(id) + "|" + name) == 0)
         missing.push_back(id);
   }
   EXPECT_TRUE(missing.empty()) << missing.size() << " of " << acknowledged.size()
                                << " creations answered 201 are not in the database with their ids: " << Listed(missing);
}

void ExpectNoCreationDoneDuring(const std::vector<WriteAnswer> &answers, WallClock::time_point from, WallClock::time_point to)
{
   std::vector<WriteAnswer> done = CreationsAnsweredAsDone(answers, from, to);
   std::vector<uint32_t> ids;
   for (const WriteAnswer &answer : done)
      ids.push_back(answer.objectId);
   EXPECT_TRUE(done.empty()) << done.size() << " of " << CreationAnswersSentAfter(answers, from)
                             << " creations were answered as done while the database refused: " << Listed(ids);
}

RefusingPostgresDatabase::RefusingPostgresDatabase(const std::string &database) : m_database(database)
{
   m_refusing = execute("ALTER DATABASE " + m_database + " ALLOW_CONNECTIONS false", false) &&
                execute("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname='" + m_database + "'", true);
}

void RefusingPostgresDatabase::restore()
{
   if (m_refusing)
      m_refusing = !execute("ALTER DATABASE " + m_database + " ALLOW_CONNECTIONS true", false);
}

// On the tests' own database, so the connection is never one of those ended.
bool RefusingPostgresDatabase::execute(const std::string &statement, bool returnsRows) const
{
   db_handle_t *db = ConnectTestDatabase(Backend::PostgreSQL);
   if (db == nullptr)
      return false;
   std::wstring text(statement.begin(), statement.end());
   bool done;
   if (returnsRows)
   {
      db_result_t *result = DBSelect(db, text.c_str());
      done = result != nullptr;
      if (done)
         DBFreeResult(result);
   }
   else
   {
      done = DBQuery(db, text.c_str());
   }
   DBDisconnect(db);
   return done;
}

LockedSQLiteDatabase::LockedSQLiteDatabase(db_handle_t *db) : m_db(db)
{
   // A write takes the lock, which a begin alone does not.
   m_locked = (m_db != nullptr) && DBBegin(m_db) &&
              DBQuery(m_db, L"UPDATE config SET var_value=var_value WHERE var_name='Client.ListenerPort'");
}

void LockedSQLiteDatabase::release()
{
   if (m_locked)
      DBRollback(m_db);
   m_locked = false;
}
