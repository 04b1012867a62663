// Benchmark databases that hold the server's tables: a SQLite file or a
// schema of the bench's own on the PostgreSQL server (dropped when the
// program ends), as libovdb reaches them, made with the creation scripts.
#pragma once

#include "bench-databases.h"
#include "bench-schema.h"

#include <libpq-fe.h>
#include <ovdb.h>
#include <sqlite3.h>

#include <string>
#include <unistd.h>

struct BenchDatabase
{
   db_driver_t *driver;
   String server, database, login, schema;
   const char *type; // of the creation script
   int syntax;
};

inline bool CreateTables(const BenchDatabase &db)
{
   db_handle_t *hdb = DBConnect(db.driver, db.server, db.database, db.login, nullptr, db.schema, nullptr);
   bool created = (hdb != nullptr) && RunCreationScript(hdb, db.type);
   if (hdb != nullptr)
      DBDisconnect(hdb);
   return created;
}

inline BenchDatabase SQLiteDatabase(const std::string &path)
{
   return BenchDatabase{Driver(L"sqlite"), String(), String(path.c_str()), String(), String(), "sqlite", DB_SYNTAX_SQLITE};
}

// The file and SQLite's journal files beside it go when the case is done,
// since they take memory.
inline void RemoveSQLiteFiles(const std::string &path)
{
   for (const char *suffix : {"", "-wal", "-shm"})
      unlink((path + suffix).c_str());
}

// A raw sqlite3 connection to a new file of that name holding the server's
// tables, set up as libovdb's driver sets up its connections.
inline sqlite3 *OpenRawSQLite(const std::string &path)
{
   sqlite3 *db;
   sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
   sqlite3_busy_timeout(db, 30000);
   sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
   return db;
}

inline sqlite3 *OpenRawSQLiteTables(const std::string &path)
{
   CreateTables(SQLiteDatabase(path));
   return OpenRawSQLite(path);
}

// Runs a case through libovdb on a new SQLite file of that name holding the
// server's tables, and removes the file afterwards.
template <typename Case> void OnSQLiteTables(benchmark::State &state, const char *name, Case run)
{
   std::string path = SQLiteFile(name);
   BenchDatabase db = SQLiteDatabase(path);
   if (CreateTables(db))
      run(db);
   else
      state.SkipWithError("cannot open SQLite file through libovdb");
   RemoveSQLiteFiles(path);
}

// A suffix names a further schema of the same program, for a case whose
// server must run on tables of its own.
struct BenchSchema
{
   std::string name;

   explicit BenchSchema(const std::string &suffix = "") : name("bench_" + std::to_string(getpid()) + suffix)
   {
      PGconn *conn = ConnectRawPostgres();
      PQclear(PQexec(conn, ("CREATE SCHEMA " + name).c_str()));
      PQfinish(conn);
   }
   ~BenchSchema()
   {
      PGconn *conn = ConnectRawPostgres();
      PQclear(PQexec(conn, ("DROP SCHEMA " + name + " CASCADE").c_str()));
      PQfinish(conn);
   }
};

inline const std::string &PostgresSchema()
{
   static BenchSchema schema;
   return schema.name;
}

inline BenchDatabase PostgresDatabase()
{
   const PostgresServer &s = Postgres();
   String server((s.host + ":" + s.port).c_str());
   return BenchDatabase{Driver(L"pgsql"), server, String(s.database.c_str()), String(s.user.c_str()), String(PostgresSchema().c_str()),
                        "pgsql", DB_SYNTAX_PGSQL};
}

// Once per run.
inline bool CreatePostgresTables()
{
   static bool created = CreateTables(PostgresDatabase());
   return created;
}

// Rows of a table through the writers' connection pool; -1 when the count fails.
inline int64_t CountRows(const wchar_t *table)
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_result_t *result = DBSelect(hdb, (std::wstring(L"SELECT count(*) FROM ") + table).c_str());
   int64_t count = (result != nullptr) ? DBGetFieldInt64(result, 0, 0) : -1;
   if (result != nullptr)
      DBFreeResult(result);
   DBConnectionPoolReleaseConnection(hdb);
   return count;
}

inline void ExpectCommandOK(benchmark::State &state, PGconn *conn, PGresult *result)
{
   if (PQresultStatus(result) != PGRES_COMMAND_OK)
      state.SkipWithError(PQerrorMessage(conn));
   PQclear(result);
}
