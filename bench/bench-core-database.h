// The server core's database for benchmarks that run parts of the core: a
// SQLite file in the benchmark's folder (or another bench database) made by
// the creation script, the connection pool on it, the configuration cache
// loaded and performance data in the single tables. The folders are already
// connected: the core's bench main connects them before the program starts.
#pragma once

#include "bench-server-tables.h"

#include <ovcore-kernel-configvars.h>
#include <ovsrvflags.h>

// False when the database or the pool cannot be had. A benchmark whose
// requests run on many threads at once takes the server's own pool sizes.
inline bool StartCoreDatabase(const BenchDatabase &db, int poolBaseSize = 1, int poolMaxSize = 4)
{
   if (!CreateTables(db) ||
       !DBConnectionPoolStartup(db.driver, db.server, db.database, db.login, nullptr, db.schema, poolBaseSize, poolMaxSize, 60, 3600))
      return false;
   g_dbSyntax = db.syntax;
   LoadConfigCache();
   SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
   return true;
}

inline bool StartCoreDatabase(const char *fileName)
{
   return StartCoreDatabase(SQLiteDatabase(SQLiteFile(fileName)));
}
