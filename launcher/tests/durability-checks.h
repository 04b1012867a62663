// What must hold of a server's writes after a fault, checked the same way
// for a single server and for a pair (the findings in durability-findings.h):
// every creation answered 201 is in the database and in the serving
// server's memory with the id its client got; no id handed out before comes
// back for another object; every value answered 204 longer ago than the
// writers' transaction age (and room for a slow machine) is stored; and,
// while the database refuses, no creation is answered as done. Failures
// name the counts, so a run shows how much was lost. The faults themselves:
// the test's own PostgreSQL database refusing connections, or a SQLite file
// held under a write lock.
#pragma once

#include "durability-findings.h"

#include <ovdb.h>

// Answers this soon after a fault began may be for writes done before it.
constexpr std::chrono::seconds FAULT_ONSET{1};

// The checks after a kill or a takeover: the answers are the old server's,
// the endpoint and token the serving server's, the fault the moment the old
// server ceased.
void ExpectWritesSurvived(const std::vector<WriteAnswer> &answers, WallClock::time_point fault, const RowReader &rows,
                          const WebEndpoint &endpoint, const std::string &token, const PushItem &item);
void ExpectCreationsStored(const std::map<uint32_t, std::string> &acknowledged, const RowReader &rows);
void ExpectNoCreationDoneDuring(const std::vector<WriteAnswer> &answers, WallClock::time_point from, WallClock::time_point to);

// A PostgreSQL database of the test's own made to refuse connections, its
// open ones ended, until restored or destroyed. Only that database's
// backends are ended: the server is shared with other tests.
class RefusingPostgresDatabase
{
 public:
   explicit RefusingPostgresDatabase(const std::string &database);
   ~RefusingPostgresDatabase() { restore(); }
   RefusingPostgresDatabase(const RefusingPostgresDatabase &) = delete;
   RefusingPostgresDatabase &operator=(const RefusingPostgresDatabase &) = delete;

   bool refusing() const { return m_refusing; }
   void restore();

 private:
   // The statement is ASCII.
   bool execute(const std::string &statement, bool returnsRows) const;

   std::string m_database;
   bool m_refusing = false;
};

// A SQLite database held under a write lock by a connection of the test's
// own, so every write of the server waits and then fails, until released or
// destroyed. The connection is the caller's and stays open.
class LockedSQLiteDatabase
{
 public:
   explicit LockedSQLiteDatabase(db_handle_t *db);
   ~LockedSQLiteDatabase() { release(); }
   LockedSQLiteDatabase(const LockedSQLiteDatabase &) = delete;
   LockedSQLiteDatabase &operator=(const LockedSQLiteDatabase &) = delete;

   bool locked() const { return m_locked; }
   void release();

 private:
   db_handle_t *m_db;
   bool m_locked = false;
};
