// The databases the database benchmarks write to: a PostgreSQL server (the
// one an env file of scripts/pg-test-server.sh names in ORVANE_BENCH_PG_ENV,
// else one started with that script and stopped at the end of the program)
// and SQLite files in a memory file system where there is one, which keeps
// disk flush times, varying far more than the code measured, out of the
// comparison.
#pragma once

#include "bench-scripts.h"

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>

struct PostgresServer
{
   std::string host, port, user, database;
   bool available() const { return !port.empty(); }
};

class BenchPostgres
{
 public:
   // The server, started on first use; not available when none can be had.
   static const PostgresServer &server()
   {
      static BenchPostgres instance;
      return instance.m_server;
   }

 private:
   BenchPostgres()
   {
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
         if (script.empty() || mkdtemp(state) == nullptr || system(("bash " + script + " start " + state + " >&2").c_str()) != 0)
            return;
         m_ownServerState = state;
         envFile = m_ownServerState + "/pg.env";
      }
      auto values = readEnvFile(envFile);
      m_server = PostgresServer{values["ORVANE_TEST_PG_HOST"], values["ORVANE_TEST_PG_PORT"], values["ORVANE_TEST_PG_USER"],
                                values["ORVANE_TEST_PG_DATABASE"]};
   }

   ~BenchPostgres()
   {
      std::string script = FindRepositoryScript("pg-test-server.sh");
      if (!m_ownServerState.empty() && !script.empty())
         system(("bash " + script + " stop " + m_ownServerState + " >&2").c_str());
   }

   static std::map<std::string, std::string> readEnvFile(const std::string &path)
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

   PostgresServer m_server;
   std::string m_ownServerState;
};

// An empty file (libovdb opens only existing files; an empty one is a new
// database) in a folder of this run.
inline std::string BenchSQLiteFile(const char *name)
{
   static std::string folder = [] {
      std::string dir = (access("/dev/shm", W_OK) == 0) ? "/dev/shm/ovdb-bench.XXXXXX" : "/tmp/ovdb-bench.XXXXXX";
      return std::string(mkdtemp(dir.data()));
   }();
   std::string path = folder + "/" + name;
   unlink(path.c_str());
   close(open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600));
   return path;
}
