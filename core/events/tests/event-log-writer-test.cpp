// The event log writer on a database made by the creation script: events
// written and read back as the same event, texts cut to their columns,
// database-failure events limited, events found while they wait, and rows
// the database refuses for a moment or for good.
#include "core-db-environment.h"
#include "event-log-writer-internal.h"
#include "event-log-writer.h"
#include "json-dump.h"
#include "log-capture.h"
#include "wait-until.h"

#include <ovcore-events-codes.h>
#include <ovcore-events-statistics.h>

#include <ovcore-kernel-writer-retry.h>
#include <ovsrvflags.h>
#include <ovthread.h>

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <future>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// Sends events to the writer and compares the event_log rows, log lines and counters with what
// went in. Tests that use WriteThroughWriter can read the rows as soon as it returns, since it
// queues, stops and joins. The burst test drives EventLogBatch directly, and the PostgreSQL test
// keeps the writer running while privileges change. The rate limiter, refused count and retry
// pause outlive a single test, so the fixture resets, measures or restores them.
std::unique_ptr<Event> MakeEvent(uint64_t id, uint32_t code, const std::string &message, const std::string &tag = "disk")
{
   auto now = static_cast<json_int_t>(time(nullptr));
   json_t *json = json_pack("{s:I,s:I,s:i,s:s,s:I,s:I,s:i,s:i,s:i,s:i,s:i,s:s,s:[ss],s:[{s:s,s:s}]}", "id", static_cast<json_int_t>(id),
                            "rootId", json_int_t(3), "code", static_cast<int>(code), "name", "APP_TEST", "timestamp", now,
                            "originTimestamp", now - 5, "origin", 3, "source", 1013, "zone", 4, "dci", 12, "severity", 2, "message",
                            message.c_str(), "tags", tag.c_str(), "app", "parameters", "name", "disk", "value", "/var");
   std::unique_ptr<Event> event(Event::createFromJson(json));
   json_decref(json);
   return event;
}

// Widens byte by byte, which is right for ASCII only: a UTF-8 letter of two bytes would come out
// as two wide characters. Text with such letters is compared with a wide literal instead.
std::wstring Wide(const std::string &text)
{
   return std::wstring(text.begin(), text.end());
}

std::wstring RowValue(const std::wstring &column, uint64_t id)
{
   return QueryValue((L"SELECT " + column + L" FROM event_log WHERE event_id=" + std::to_wstring(id)).c_str());
}

int RowCount()
{
   return std::stoi(QueryValue(L"SELECT count(*) FROM event_log"));
}

void NoPause(uint32_t) {}

std::vector<LoggedEvent *> Pointers(const std::vector<std::unique_ptr<LoggedEvent>> &events)
{
   std::vector<LoggedEvent *> pointers;
   for (const auto &event : events)
      pointers.push_back(event.get());
   return pointers;
}

class EventLogWriter : public testing::Test
{
 protected:
   void SetUp() override
   {
      ExecuteSQL(L"DELETE FROM event_log");
      // Database-failure events admitted in an earlier test would otherwise still count against
      // the minute's thirty.
      ResetEventLogRateLimiter();
      // The refused count runs on through the whole process, so a test compares it with its value
      // here.
      m_refusedBefore = GetEventLogWriterRefusedCount();
   }

   void TearDown() override { g_eventLogRetryPause = m_defaultPause; }

   // Queues the events to a started writer and waits until it has written
   // them and stopped.
   static void WriteThroughWriter(std::vector<std::unique_ptr<Event>> events)
   {
      THREAD writer = StartEventLogWriter();
      for (auto &event : events)
         QueueEventForLogWriter(event.release());
      // The stop comes after the last event is queued, and the join after the stop: only then are
      // the rows complete and the queue empty.
      StopEventLogWriter();
      ThreadJoin(writer);
   }

   uint64_t refusedSinceStart() const { return GetEventLogWriterRefusedCount() - m_refusedBefore; }

 private:
   uint64_t m_refusedBefore = 0;
   // Read when the fixture is constructed, before a test body can replace the pause, so TearDown
   // restores the real one.
   void (*m_defaultPause)(uint32_t) = g_eventLogRetryPause;
};

TEST_F(EventLogWriter, AWrittenEventReadsBackAsTheSameEvent)
{
   std::unique_ptr<Event> event = MakeEvent(9001, 100042, "Disk \"/var\" isn't \xC3\xBC ok; DROP TABLE event_log");
   // Taken now because the writer owns the event once it is queued, and it can't be read
   // afterwards.
   const std::string written = Dump(event->toJson());
   std::vector<std::unique_ptr<Event>> events;
   events.push_back(std::move(event));
   WriteThroughWriter(std::move(events));

   std::unique_ptr<Event> read(LoadEventFromDatabase(9001));
   ASSERT_NE(read, nullptr);
   EXPECT_EQ(Dump(read->toJson()), written);
   EXPECT_EQ(RowValue(L"event_code", 9001), L"100042");
   EXPECT_EQ(RowValue(L"origin", 9001), L"3");
   EXPECT_EQ(RowValue(L"event_source", 9001), L"1013");
   EXPECT_EQ(RowValue(L"zone_uin", 9001), L"4");
   EXPECT_EQ(RowValue(L"dci_id", 9001), L"12");
   EXPECT_EQ(RowValue(L"root_event_id", 9001), L"3");
   EXPECT_EQ(RowValue(L"event_message", 9001), L"Disk \"/var\" isn't \u00FC ok; DROP TABLE event_log");
   EXPECT_EQ(RowValue(L"event_tags", 9001), L"app,disk");
   EXPECT_EQ(std::stoll(RowValue(L"event_timestamp", 9001)) - std::stoll(RowValue(L"origin_timestamp", 9001)), 5);
}

TEST_F(EventLogWriter, MessageAndTagsAreCutToTheirColumnsAndRawDataKeepsThemWhole)
{
   // The opening words are 14 characters, so the message has 3014; the column keeps 2000 of them,
   // the 14 and 1986 of the letter m.
   const std::string message = "It's \"quoted\" " + std::string(3000, 'm');
   const std::string tag(2500, 't');
   std::vector<std::unique_ptr<Event>> events;
   events.push_back(MakeEvent(9002, 100042, message, tag));
   WriteThroughWriter(std::move(events));

   EXPECT_EQ(RowValue(L"event_message", 9002), Wide(message.substr(0, 2000)));
   // The tags are joined before the cut: app and the comma take 4 of the 2000 characters, which
   // leaves 1996 of the second tag's 2500.
   EXPECT_EQ(RowValue(L"event_tags", 9002), L"app," + Wide(tag.substr(0, 1996)));
   std::unique_ptr<Event> read(LoadEventFromDatabase(9002));
   ASSERT_NE(read, nullptr);
   EXPECT_EQ(std::wstring(read->getMessage().cstr()), Wide(message));
}

TEST_F(EventLogWriter, ThirtyDatabaseFailureEventsAMinuteAreWritten)
{
   std::vector<std::unique_ptr<Event>> events;
   // The events carry the current time, so the limiter sees them within one minute: 30 of these
   // are written, and ID 32 makes 31 rows.
   for (uint64_t id = 1; id <= 31; id++)
      events.push_back(MakeEvent(id, SYS_DB_QUERY_FAILED, "SQL query failed"));
   events.push_back(MakeEvent(32, SYS_DB_CONNECTION_LOST, "other codes are not limited"));
   LogCapture log(5);
   WriteThroughWriter(std::move(events));

   EXPECT_EQ(RowCount(), 31);
   EXPECT_EQ(RowValue(L"event_id", 31), L"<none>");
   EXPECT_EQ(RowValue(L"event_id", 32), L"32");
   EXPECT_EQ(log.count(L"EventLogger: event APP_TEST with ID 31 dropped by rate limiter"), 1u) << log.dump();
}

TEST(EventLogRateLimiter, AdmitsThirtyInAnySixtySecondsAndCountsTheRefusedToo)
{
   EventLogRateLimiter limiter;
   // The ring holds the last 30 times, and an event is admitted when the oldest is far enough
   // back: 61 seconds is, 31 isn't. After the refusal at 1030 the ring holds 29 entries of 1000
   // and one of 1030. At 1061 the 29 old ones each let one event in; the next meets 1030 and is
   // refused but stored. The ring is then all 1061, so 1122 passes.
   struct
   {
      const char *what;
      int times;
      int64_t now;
      bool admitted;
   } steps[] = {
       {"the first thirty", 30, 1000, true},
       {"the thirty-first in the same second", 1, 1000, false},
       {"half a minute later", 1, 1030, false},
       {"a minute later, one for each entry older than that", 29, 1061, true},
       {"refused events take their place in the ring too", 1, 1061, false},
       {"a minute after the last", 1, 1122, true},
   };
   for (const auto &step : steps)
      for (int i = 0; i < step.times; i++)
         EXPECT_EQ(limiter.admit(step.now, step.now), step.admitted) << step.what;
   limiter.reset();
   EXPECT_TRUE(limiter.admit(1122, 1122)) << "a reset forgets the ring";
}

TEST_F(EventLogWriter, AQueuedEventIsFoundAsACopyAndAWrittenOneIsNot)
{
   // No writer runs yet, so the event stays in the queue and this pointer remains valid for the
   // comparisons below. Once the writer has run, only the copy may be read.
   Event *queued = MakeEvent(9003, 100042, "waiting").release();
   QueueEventForLogWriter(queued);
   EXPECT_EQ(GetEventLogWriterQueueSize(), 1u);
   std::unique_ptr<Event> copy(FindEventInLoggerQueue(9003));
   ASSERT_NE(copy, nullptr);
   EXPECT_NE(copy.get(), queued);
   EXPECT_EQ(Dump(copy->toJson()), Dump(queued->toJson()));
   EXPECT_EQ(FindEventInLoggerQueue(9004), nullptr);

   WriteThroughWriter({});
   EXPECT_EQ(FindEventInLoggerQueue(9003), nullptr);
   EXPECT_EQ(GetEventLogWriterQueueSize(), 0u);
   EXPECT_EQ(RowValue(L"event_id", 9003), L"9003");
   EXPECT_STREQ(copy->getMessage().cstr(), L"waiting") << "the copy outlives the written event";
}

TEST_F(EventLogWriter, ARowRefusedForGoodIsCountedAndLoggedAndTheOthersAreWritten)
{
   g_eventLogRetryPause = NoPause;
   std::vector<std::unique_ptr<Event>> first;
   // Stores ID 9011 first, so the second event with that ID is refused at every attempt.
   first.push_back(MakeEvent(9011, 100042, "first"));
   WriteThroughWriter(std::move(first));

   std::vector<std::unique_ptr<Event>> events;
   events.push_back(MakeEvent(9010, 100042, "before"));
   events.push_back(MakeEvent(9011, 100043, "same ID again"));
   events.push_back(MakeEvent(9012, 100042, "after"));
   LogCapture log(0);
   WriteThroughWriter(std::move(events));

   EXPECT_EQ(refusedSinceStart(), 1u);
   EXPECT_EQ(log.messagesStartingWith(L"E [event.db] EventLogger: event APP_TEST with ID 9011 not written after 10 attempts: ").size(), 1u)
       << log.dump();
   EXPECT_EQ(RowCount(), 3);
   EXPECT_EQ(RowValue(L"event_code", 9011), L"100042") << "the stored row stays as it was";
   EXPECT_EQ(RowValue(L"event_message", 9012), L"after");
}

// A pool with no connection to give while the server stops: the writer
// waits for one only as long as the writers' shutdown wait, so the stop
// ends, and the events it could not write are counted and logged.
TEST_F(EventLogWriter, AtShutdownEventsThatFindNoConnectionAreCountedAndTheStopEnds)
{
   uint32_t retryWait = g_dbWriterRetryWaitAtShutdownMs;
   g_dbWriterRetryWaitAtShutdownMs = 1000;
   ResetDBWriterRetryWait();
   auto pool = std::make_unique<ExhaustedPool>();
   LogCapture log(0);
   SetServerFlag(AF_SHUTDOWN);
   std::vector<std::unique_ptr<Event>> events;
   for (uint64_t id : {9101, 9102, 9103})
      events.push_back(MakeEvent(id, 100042, "unwritten"));
   // Runs on another thread so that a stop that hangs is noticed after 60 seconds instead of
   // blocking the test here.
   std::future<void> stopped = std::async(std::launch::async, [&] { WriteThroughWriter(std::move(events)); });
   bool stoppedInTime = stopped.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
   // The flag, pool and wait are restored before the first ASSERT, which could leave the test
   // early. A writer still waiting could then finish too, which matters because destroying the
   // future waits for its thread.
   ClearServerFlag(AF_SHUTDOWN);
   pool.reset();
   g_dbWriterRetryWaitAtShutdownMs = retryWait;
   ASSERT_TRUE(stoppedInTime);
   EXPECT_EQ(refusedSinceStart(), 3u);
   // The writer may take the first event before the others are queued, so the count can come in more than one line.
   EXPECT_TRUE(log.contains(L"events not written: the database gave no connection before the shutdown")) << log.dump();
   EXPECT_EQ(RowCount(), 0);
}

// Bursts written by statements of several rows each, with the rows short
// of a whole statement one a statement; a refused row (an ID already
// stored) takes no other row with it, wherever it stands.
TEST_F(EventLogWriter, ABurstInMultiRowStatementsWritesEveryRowButARefusedOne)
{
   struct Case
   {
      const char *name;
      int refusedAt; // -1: none
   };
   const Case cases[] = {
       {"whole statements and rows short of one", -1},
       {"a refused row inside a whole statement", 5},
       {"a refused row among the rows short of a statement", 9},
   };
   // Ten rows at four a statement make two whole statements, rows 0 to 3 and 4 to 7, and leave
   // rows 8 and 9 to go singly. Row 5 is thus refused inside the second statement and row 9 among
   // the single ones.
   const int ROWS_PER_STATEMENT = 4, EVENTS = 10;
   const uint64_t FIRST_ID = 9200;
   g_eventLogRetryPause = NoPause;
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.name);
      // The cases use the same IDs, so rows left from the case before would be refused in this
      // one.
      ExecuteSQL(L"DELETE FROM event_log");
      std::vector<std::unique_ptr<LoggedEvent>> stored;
      if (c.refusedAt >= 0)
         stored.push_back(std::make_unique<LoggedEvent>(MakeEvent(FIRST_ID + c.refusedAt, 100043, "stored before").release()));
      std::vector<std::unique_ptr<LoggedEvent>> events;
      for (int i = 0; i < EVENTS; i++)
         events.push_back(std::make_unique<LoggedEvent>(
             MakeEvent(FIRST_ID + i, 100042, "row " + std::to_string(i), "tag" + std::to_string(i)).release()));
      {
         EventLogBatch batch(ROWS_PER_STATEMENT);
         ASSERT_TRUE(batch.write(Pointers(stored)));
         // A refused row doesn't make the write fail: it still returns true, with that row left
         // out.
         ASSERT_TRUE(batch.write(Pointers(events)));
      }

      EXPECT_EQ(RowCount(), EVENTS);
      for (int i = 0; i < EVENTS; i++)
      {
         uint64_t id = FIRST_ID + i;
         bool refused = (i == c.refusedAt);
         EXPECT_EQ(RowValue(L"event_message", id), refused ? L"stored before" : Wide("row " + std::to_string(i))) << id;
         if (!refused)
         {
            EXPECT_EQ(RowValue(L"event_tags", id), Wide("app,tag" + std::to_string(i))) << id;
         }
      }
   }
}

// The test server's own user is a superuser, whom no revoked privilege
// stops; so every pooled connection acts as a role of the test's own, and
// the owner's connection grants and revokes.
class PooledConnectionsAsRole
{
 public:
   // PostgreSQL roles belong to the whole server and not to one database, so the process ID keeps
   // test runs side by side from sharing one.
   PooledConnectionsAsRole() : m_role(L"ovevents_" + std::to_wstring(getpid())), m_owner(ConnectTestDatabase(Backend::PostgreSQL))
   {
      m_schema = QueryValue(L"SELECT current_schema()");
      ownerQuery(L"CREATE ROLE " + m_role);
      ownerQuery(L"GRANT USAGE ON SCHEMA " + m_schema + L" TO " + m_role);
      ownerQuery(L"GRANT ALL ON ALL TABLES IN SCHEMA " + m_schema + L" TO " + m_role);
      OnEveryPooledConnection(L"SET ROLE " + m_role);
   }

   // The pooled connections leave the role before it goes. DROP OWNED then takes back its grants,
   // without which PostgreSQL refuses to drop the role.
   ~PooledConnectionsAsRole()
   {
      OnEveryPooledConnection(L"RESET ROLE");
      ownerQuery(L"DROP OWNED BY " + m_role);
      ownerQuery(L"DROP ROLE " + m_role);
      DBDisconnect(m_owner);
   }

   void allowInsert(bool allowed)
   {
      ownerQuery((allowed ? L"GRANT INSERT ON " : L"REVOKE INSERT ON ") + m_schema + L".event_log " + (allowed ? L"TO " : L"FROM ") +
                 m_role);
   }

 private:
   std::wstring m_role;
   std::wstring m_schema;
   db_handle_t *m_owner;

   void ownerQuery(const std::wstring &sql) { EXPECT_TRUE(DBQuery(m_owner, sql.c_str())) << Narrow(sql.c_str()); }
};

TEST_F(EventLogWriter, PostgreSQLRevokingInsertForAMomentLosesNoRow)
{
   if (CurrentBackend() != Backend::PostgreSQL)
      GTEST_SKIP() << "privileges are PostgreSQL's";
   PooledConnectionsAsRole role;
   role.allowInsert(false);
   LogCapture log(4);
   THREAD writer = StartEventLogWriter();
   for (uint64_t id = 9101; id <= 9120; id++)
      QueueEventForLogWriter(MakeEvent(id, 100042, "kept").release());
   // Waits for the writer's own line about an event, so the checks below run after an attempt and
   // not before it.
   EXPECT_TRUE(WaitUntil([&log] { return !log.messagesStartingWith(L"D [event.db] EventLogger: event with ID").empty(); }, 20000))
       << log.dump();
   EXPECT_EQ(RowCount(), 0) << "the insert was refused";
   // The size counts the events the writer has taken in hand as well as those still queued.
   EXPECT_EQ(GetEventLogWriterQueueSize(), 20u);
   EXPECT_NE(std::unique_ptr<Event>(FindEventInLoggerQueue(9110)), nullptr) << "a burst in hand is still found";

   role.allowInsert(true);
   StopEventLogWriter();
   ThreadJoin(writer);
   EXPECT_EQ(RowCount(), 20);
   EXPECT_EQ(refusedSinceStart(), 0u);
}
} // namespace
