// Benchmark cases that each run in a process of their own, for subsystems
// that live as long as their process: the case's database (a SQLite file on
// a memory file system or a schema of its own on the PostgreSQL server,
// made by the creation script, reached through a connection pool), a
// count read through the pool, and the fork that runs a case.
#pragma once

#include "bench-databases.h"
#include "bench-schema.h"

#include <ovdb.h>

#include <functional>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

inline void RawPostgres(const std::string &sql)
{
   PGconn *conn = ConnectRawPostgres();
   PQclear(PQexec(conn, "SET client_min_messages TO warning"));
   PQclear(PQexec(conn, sql.c_str()));
   PQfinish(conn);
}

struct CaseDatabase
{
   // type: "sqlite" or "pgsql"; name: of the SQLite file and the PostgreSQL schema.
   CaseDatabase(std::string type, std::string name, int minPoolSize, int maxPoolSize)
       : type(std::move(type)), name(std::move(name)), minPoolSize(minPoolSize), maxPoolSize(maxPoolSize)
   {
   }

   std::string type;
   std::string name;
   int minPoolSize, maxPoolSize;
   std::string sqlitePath;
   std::string schema;

   bool open()
   {
      db_driver_t *driver;
      String server, database, login, schemaName;
      if (type == "sqlite")
      {
         sqlitePath = SQLiteFile((name + ".db").c_str());
         driver = Driver(L"sqlite");
         database = String(sqlitePath.c_str());
         g_dbSyntax = DB_SYNTAX_SQLITE;
      }
      else
      {
         if (!Postgres().available())
            return false;
         const PostgresServer &s = Postgres();
         schema = name + "_bench_" + std::to_string(getpid());
         RawPostgres("CREATE SCHEMA " + schema);
         driver = Driver(L"pgsql");
         server = String((s.host + ":" + s.port).c_str());
         database = String(s.database.c_str());
         login = String(s.user.c_str());
         schemaName = String(schema.c_str());
         g_dbSyntax = DB_SYNTAX_PGSQL;
      }
      db_handle_t *hdb = DBConnect(driver, server, database, login, nullptr, schemaName, nullptr);
      bool created = (hdb != nullptr) && RunCreationScript(hdb, type.c_str());
      if (hdb != nullptr)
         DBDisconnect(hdb);
      return created && DBConnectionPoolStartup(driver, server, database, login, nullptr, schemaName, minPoolSize, maxPoolSize, 60, 3600);
   }

   void close()
   {
      DBConnectionPoolShutdown();
      if (!schema.empty())
         RawPostgres("DROP SCHEMA " + schema + " CASCADE");
      for (const char *suffix : {"", "-wal", "-shm"})
         unlink((sqlitePath + suffix).c_str());
   }
};

// The first column of the first row, -1 when there is none.
inline int64_t QueryInt(const wchar_t *query)
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_result_t *result = DBSelect(hdb, query);
   int64_t value = ((result != nullptr) && (DBGetNumRows(result) > 0)) ? DBGetFieldInt64(result, 0, 0) : -1;
   if (result != nullptr)
      DBFreeResult(result);
   DBConnectionPoolReleaseConnection(hdb);
   return value;
}

inline std::vector<std::string> SplitList(const char *list)
{
   std::vector<std::string> parts;
   std::stringstream in(list);
   std::string part;
   while (std::getline(in, part, ','))
      parts.push_back(part);
   return parts;
}

// True when the case, run in a child process, answered 0. The child leaves
// with _exit, so the PostgreSQL server the parent may have started stays up
// for the next case.
inline bool SucceedsInChild(const std::function<int()> &runCase)
{
   fflush(stdout);
   pid_t child = fork();
   if (child == 0)
   {
      int rc = runCase();
      fflush(stdout);
      _exit(rc);
   }
   int status = 0;
   waitpid(child, &status, 0);
   return WIFEXITED(status) && (WEXITSTATUS(status) == 0);
}
