// The alarm benchmarks' server and peers, and their main:
//   alarm-bench [-k keys] [-t seconds] [-w workers] [-n nodes]
#include "alarm-bench.h"
#include "bench-core-main.h"

#include "bench-server-tables.h"

#include <ovcore-kernel-configvars.h>
#include <ovcore-datacoll.h>
#include <ovcore-events.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-insert.h>
#include <ovcore-server.h>
#include <ovthreadpool.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

// Brings up the alarm manager on PostgreSQL, runs the two alarm benchmarks against it and shuts it
// down again. BenchMain reads the options and stops with an error if the server side cannot start.
// The other functions serve the benchmarks: one makes nodes to raise alarms on, and two run a peer
// program and pick figures from its output line.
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
   // The reverse of the start order: the writer outlives the alarm manager, so SQL queued during
   // its shutdown can still be written.
   ShutdownAlarmManager();
   StopDBWriter();
}

std::vector<uint32_t> CreateAlarmBenchNodes(int count)
{
   std::vector<uint32_t> ids;
   for (int n = 0; n < count; n++)
   {
      auto node = std::make_shared<Node>((L"alarm-bench-" + std::to_wstring(n)).c_str(), InetAddress(0x0A000000u + n + 1), 0);
      NetObjInsert(node, true, false);
      ids.push_back(node->getId());
   }
   return ids;
}

std::string RunPeerCommand(const std::string &command)
{
   FILE *output = popen(command.c_str(), "r");
   if (output == nullptr)
      return std::string();
   char line[512] = "";
   if (fgets(line, sizeof(line), output) == nullptr)
      line[0] = 0;
   // Waits for the command to end, so the call lasts as long as the peer runs.
   pclose(output);
   return line;
}

double PeerFigure(const std::string &line, const std::string &name)
{
   // In "rate=12.5 p99=3" the name "p99" yields 3. The first match counts, even inside a longer
   // name.
   size_t at = line.find(name + "=");
   return (at != std::string::npos) ? atof(line.c_str() + at + name.size() + 1) : -1;
}

int BenchMain(int argc, char **argv)
{
   AlarmBenchOptions options;
   for (int c; (c = getopt(argc, argv, "k:t:w:n:")) != -1;)
   {
      if (c == 'k')
         options.keys = atoi(optarg);
      else if (c == 't')
         options.seconds = atoi(optarg);
      else if (c == 'w')
         options.workers = std::max(atoi(optarg), 1);
      else if (c == 'n')
         options.nodes = std::max(atoi(optarg), 1);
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
