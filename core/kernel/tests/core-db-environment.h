// The database under the variable tests: a connection pool on a fresh SQLite
// file or on a schema of its own in the PostgreSQL test server (chosen by
// ORVANE_TEST_BACKEND), created by the generated creation script, so the
// kernel meets the real tables and seed rows.
#pragma once

#include "db-test-backend.h"

#include <ovdb.h>

#include <initializer_list>
#include <string>
#include <vector>

Backend CurrentBackend();
// Runs SQL on a pooled connection; fails the test when it does not succeed.
// A SQLite connection checks the schema it keeps only when it next reads,
// so one that had not read since another connection dropped a trigger would
// call its name taken: on SQLite the schema is read first.
void ExecuteSQL(const wchar_t *sql);
// Deletes every row of each table, through ExecuteSQL.
void ClearTables(std::initializer_list<const wchar_t *> tables);
// Runs SQL on each connection the pool can open, all held at once (on
// SQLite on each one's own, outside a transaction); fails the test where
// it does not succeed.
void OnEveryPooledConnection(const std::wstring &sql);
// The single text value of a query, or "<none>".
std::wstring QueryValue(const wchar_t *sql);
// The same, read on a connection of its own rather than the pool's: what
// another process would find committed.
std::wstring QueryCommittedValue(const wchar_t *sql);
// Templates "TEST_EVENT_<code>" (severity 0, message "Test event") for
// tests that post codes of their own; the templates are reloaded.
void DefineEventTemplates(std::initializer_list<uint32_t> codes, uint32_t flags = 1);
// Reads the cluster settings of a configuration with or without cluster
// mode. Cluster mode needs a shared database server, so the dialect reads as
// PostgreSQL while the settings are checked; the logic under test is the same
// on either engine.
void LoadClusterMode(bool on);

// The test's pool on another database of the test's engine while it lives
// (a SQLite file, or a database of the PostgreSQL test server), then on the
// environment's again: for a database made otherwise than by the creation
// script. Nothing may hold a pooled connection across its start or end.
class PoolOnOtherDatabase
{
 public:
   explicit PoolOnOtherDatabase(const std::wstring &database);
   ~PoolOnOtherDatabase();
   PoolOnOtherDatabase(const PoolOnOtherDatabase &) = delete;
   PoolOnOtherDatabase &operator=(const PoolOnOtherDatabase &) = delete;
};

// Holds every connection the test's pool can open (at most 4), as a pool
// that has no connection to give.
class ExhaustedPool
{
 public:
   ExhaustedPool()
   {
      for (db_handle_t *hdb = DBConnectionPoolAcquireConnectionWithin(0); hdb != nullptr; hdb = DBConnectionPoolAcquireConnectionWithin(0))
         m_held.push_back(hdb);
   }
   ~ExhaustedPool()
   {
      for (db_handle_t *hdb : m_held)
         DBConnectionPoolReleaseConnection(hdb);
   }
   ExhaustedPool(const ExhaustedPool &) = delete;
   ExhaustedPool &operator=(const ExhaustedPool &) = delete;

 private:
   std::vector<db_handle_t *> m_held;
};

