// The databases benchmarks compare on: SQLite files on a memory file system
// and a PostgreSQL server, either the one named by ORVANE_BENCH_PG_ENV (an
// env file of scripts/pg-test-server.sh) or one the benchmark starts with
// that script on first use and stops when the program ends. Cases that need
// PostgreSQL are skipped, with a message, only when no server can be had.
// The server is reached over TCP on 127.0.0.1, or with ORVANE_BENCH_PG_SOCKET=1
// through its Unix socket, as an installation on the same host reaches it.
#pragma once

#include "bench-scripts.h"

#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <ovdb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>

struct PostgresServer
{
   std::string host, port, user, database; // host: an address or the socket's folder
   bool available() const { return !port.empty(); }
};

inline bool PostgresOverSocket()
{
   const char *socket = getenv("ORVANE_BENCH_PG_SOCKET");
   return socket != nullptr && strcmp(socket, "1") == 0;
}

inline std::map<std::string, std::string> ReadEnvFile(const std::string &path)
{
   std::map<std::string, std::string> values;
   std::ifstream in(path);
   std::string line;
   while (std::getline(in, line))
   {
      size_t eq = line.find('=');
      if (eq != std::string::npos)
         values[line.substr(0, eq)] = line.substr(eq + 1);
   }
   return values;
}

// The server this process started, stopped when the program ends. It keeps
// its state folder itself: statics go at exit in the reverse order of their
// construction, so one made after it would already be gone.
struct OwnPostgres
{
   std::string state;

   ~OwnPostgres()
   {
      std::string script = FindRepositoryScript("pg-test-server.sh");
      if (!state.empty() && !script.empty())
         system(("bash " + script + " stop " + state + " >&2").c_str());
   }
};

inline PostgresServer &Postgres()
{
   static PostgresServer server = [] {
      PostgresServer s;
      std::string envFile;
      const char *given = getenv("ORVANE_BENCH_PG_ENV");
      if (given != nullptr)
      {
         envFile = given;
      }
      else
      {
         std::string script = FindRepositoryScript("pg-test-server.sh");
         char state[] = "/tmp/ovdb-bench.XXXXXX";
         if (script.empty() || mkdtemp(state) == nullptr)
            return s;
         std::string command = "bash " + script + " start " + state + " >&2";
         if (system(command.c_str()) != 0)
            return s;
         static OwnPostgres own;
         own.state = state;
         envFile = own.state + "/pg.env";
      }
      auto values = ReadEnvFile(envFile);
      const char *hostKey = PostgresOverSocket() ? "ORVANE_TEST_PG_SOCKET_DIR" : "ORVANE_TEST_PG_HOST";
      s.host = values[hostKey];
      if (s.host.empty())
      {
         // libpq would take an empty host for its own socket folder, another server.
         fprintf(stderr, "%s gives no %s: no PostgreSQL server\n", envFile.c_str(), hostKey);
         return s;
      }
      s.port = values["ORVANE_TEST_PG_PORT"];
      s.user = values["ORVANE_TEST_PG_USER"];
      s.database = values["ORVANE_TEST_PG_DATABASE"];
      return s;
   }();
   return server;
}

inline PGconn *ConnectRawPostgres()
{
   const PostgresServer &s = Postgres();
   const char *keywords[] = {"host", "port", "user", "dbname", nullptr};
   const char *values[] = {s.host.c_str(), s.port.c_str(), s.user.c_str(), s.database.c_str(), nullptr};
   return PQconnectdbParams(keywords, values, 0);
}

// A statement that returns no rows; false, with the server's message on
// standard error, when it fails.
inline bool RunRawStatement(PGconn *conn, const std::string &sql)
{
   PGresult *result = PQexec(conn, sql.c_str());
   bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
   if (!ok)
      fprintf(stderr, "%s: %s", sql.c_str(), PQerrorMessage(conn));
   PQclear(result);
   return ok;
}

inline bool PostgresMissing(benchmark::State &state)
{
   if (Postgres().available())
      return false;
   state.SkipWithError("no PostgreSQL server reachable (set ORVANE_BENCH_PG_ENV or install postgresql)");
   return true;
}

// A new empty file of that name in the benchmark's folder. A memory file
// system keeps disk flush times, which vary far more than the library's
// cost, out of the comparison.
inline std::string SQLiteFile(const char *name)
{
   static std::string folder = [] {
      std::string dir = (access("/dev/shm", W_OK) == 0) ? "/dev/shm/ovdb-bench.XXXXXX" : "/tmp/ovdb-bench.XXXXXX";
      return std::string(mkdtemp(dir.data()));
   }();
   std::string path = folder + "/" + name;
   unlink(path.c_str());
   // libovdb opens only existing files; an empty one is a new database.
   close(open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600));
   return path;
}

// The library's driver of that name, loaded once for the whole run.
inline db_driver_t *Driver(const wchar_t *name)
{
   static std::map<std::wstring, db_driver_t *> drivers;
   auto it = drivers.find(name);
   if (it != drivers.end())
      return it->second;
   DBInit();
   return drivers[name] = DBLoadDriver(name, nullptr, nullptr, nullptr);
}
