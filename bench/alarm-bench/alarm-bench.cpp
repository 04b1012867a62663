// The alarm benchmarks' server and peers, and their main:
//   alarm-bench [-k keys] [-t seconds]
#include "alarm-bench.h"

#include "bench-server-tables.h"

#include <ovcore-configvars.h>
#include <ovcore-datacoll.h>
#include <ovcore-events.h>
#include <ovcore-server.h>
#include <ovthreadpool.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

bool StartAlarmBenchServer()
{
   if (!Postgres().available() || !CreatePostgresTables())
      return false;
   BenchDatabase db = PostgresDatabase();
   if (!DBConnectionPoolStartup(db.driver, db.server, db.database, db.login, nullptr, db.schema, 2, 8, 60, 3600))
      return false;
   g_dbSyntax = db.syntax;
   LoadConfigCache();
   g_mainThreadPool = ThreadPoolCreate(L"MAIN", 2, 4);
   StartDBWriter();
   if (!InitAlarmManager())
      return false;
   StartAlarmManagerThreads();
   return true;
}

void StopAlarmBenchServer()
{
   ShutdownAlarmManager();
   StopDBWriter();
}

std::string RunPeerCommand(const std::string &command)
{
   FILE *output = popen(command.c_str(), "r");
   if (output == nullptr)
      return std::string();
   char line[512] = "";
   if (fgets(line, sizeof(line), output) == nullptr)
      line[0] = 0;
   pclose(output);
   return line;
}

double PeerFigure(const std::string &line, const std::string &name)
{
   size_t at = line.find(name + "=");
   return (at != std::string::npos) ? atof(line.c_str() + at + name.size() + 1) : -1;
}

int main(int argc, char **argv)
{
   AlarmBenchOptions options;
   for (int c; (c = getopt(argc, argv, "k:t:")) != -1;)
   {
      if (c == 'k')
         options.keys = atoi(optarg);
      else if (c == 't')
         options.seconds = atoi(optarg);
   }
   if (!StartAlarmBenchServer())
   {
      fprintf(stderr, "alarm-bench: no PostgreSQL server for the alarm manager\n");
      return 1;
   }
   RunAlarmUpdateBench(options);
   RunAlarmPatternBench();
   StopAlarmBenchServer();
   return 0;
}
