// The checks and faults of the durability tests (see durability-checks.h).
#include "durability-checks.h"

#include <db-test-backend.h>
#include <gtest/gtest.h>

#include <csignal>
#include <sstream>

namespace
{
// A line to the console of a server that died must fail, not end the test.
const bool s_brokenPipesIgnored = signal(SIGPIPE, SIG_IGN) != SIG_ERR;

// Joins the values with single spaces, so 4, 7 and 9 become "4 7 9"; an empty list gives an empty
// string.
template <typename T> std::string Listed(const std::vector<T> &values)
{
   std::ostringstream text;
   for (size_t i = 0; i < values.size(); i++)
      text << (i > 0 ? " " : "") << values[i];
   return text.str();
}
} // namespace

// The expectations are not fatal, so one run reports every kind of loss. The database and the
// server's memory are looked at before new containers are made, so that they are seen as the fault
// left them and not after an id has been given out again.
void ExpectWritesSurvived(const std::vector<WriteAnswer> &answers, WallClock::time_point fault, const RowReader &rows,
                          const WebEndpoint &endpoint, const std::string &token, const PushItem &item)
{
   std::map<uint32_t, std::string> acknowledged = AcknowledgedCreations(answers);
   ExpectCreationsStored(acknowledged, rows);
   std::vector<uint32_t> notServed = CreationsNotServed(acknowledged, endpoint, token);
   EXPECT_TRUE(notServed.empty()) << notServed.size() << " of " << acknowledged.size()
                                  << " creations answered 201 are not in the serving server's memory: " << Listed(notServed);
   NewIds ids = CreateAfterFault(acknowledged, endpoint, token);
   EXPECT_EQ(ids.refused, 0) << "creations after the fault refused";
   EXPECT_TRUE(ids.reused.empty()) << ids.reused.size() << " of " << CREATIONS_AFTER_FAULT
                                   << " ids handed out after the fault had been handed out before for other objects: "
                                   << Listed(ids.reused);
   // Pushes answered in the last four seconds before the fault are left out, because the writers
   // may still have held them. The cutoff counts from the fault, not from now, however long the
   // takeover took.
   std::vector<int64_t> values = AcknowledgedPushes(answers, WritersAgeBefore(fault));
   std::vector<int64_t> notStored = ValuesNotStored(values, rows, item);
   EXPECT_TRUE(notStored.empty()) << notStored.size() << " of " << values.size()
                                  << " values answered 204 before the writers' age are not stored: " << Listed(notStored);
}

void ExpectCreationsStored(const std::map<uint32_t, std::string> &acknowledged, const RowReader &rows)
{
   std::vector<uint32_t> missing = CreationsNotStored(acknowledged, rows);
   EXPECT_TRUE(missing.empty()) << missing.size() << " of " << acknowledged.size()
                                << " creations answered 201 are not in the database with their ids: " << Listed(missing);
}

// The total in the message counts the creations sent after the start whatever their answer, and
// has no upper bound, so it can include some sent after the end of the span.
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
   // New connections are refused before the open ones are ended; the other way round, a client
   // could reconnect between the two statements. The second statement is a SELECT that returns a
   // row for each backend, hence the true.
   m_refusing = execute("ALTER DATABASE " + m_database + " ALLOW_CONNECTIONS false", false) &&
                execute("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname='" + m_database + "'", true);
}

void RefusingPostgresDatabase::restore()
{
   // The flag stays set when the statement fails, so a later call, the destructor's at the latest,
   // tries again. After a success further calls do nothing.
   if (m_refusing)
      m_refusing = !execute("ALTER DATABASE " + m_database + " ALLOW_CONNECTIONS true", false);
}

// On the tests' own database, so the connection is never one of those ended.
bool RefusingPostgresDatabase::execute(const std::string &statement, bool returnsRows) const
{
   db_handle_t *db = ConnectTestDatabase(Backend::PostgreSQL);
   if (db == nullptr)
      return false;
   // Widens character by character, which is right only for ASCII text, so the database name must
   // be ASCII too.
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
   m_locked =
       (m_db != nullptr) && DBBegin(m_db) && DBQuery(m_db, L"UPDATE config SET var_value=var_value WHERE var_name='Client.ListenerPort'");
}

void LockedSQLiteDatabase::release()
{
   if (m_locked)
      DBRollback(m_db);
   // Cleared so that the destructor, after an explicit release, does not roll back a second time
   // on the caller's connection.
   m_locked = false;
}
