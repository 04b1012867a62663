// The user database's benchmarks and their main:
//   userdb-bench [-r rounds] [-a audit records per thread] [case ...]
// Cases: UA-1, UA-2; all when none is named.
#include "bench-core-main.h"
#include "userdb-bench.h"

#include "bench-core-database.h"

#include <ovcore-datacoll.h>
#include <ovcore-kernel-ids.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

// Runs the chosen user database cases against a database set up once for the whole program.
// BenchMain starts the background writer before the first case and stops it after the last; in
// between, a case empties the writer's queue by the stop and restart here, which leaves the writer
// running for what follows.
void FlushUserDBBenchWriter()
{
   StopDBWriter();
   StartDBWriter();
}

int BenchMain(int argc, char **argv)
{
   UserDBBenchOptions options;
   for (int c; (c = getopt(argc, argv, "r:a:")) != -1;)
   {
      if (c == 'r')
         options.rounds = atoi(optarg);
      else if (c == 'a')
         options.auditRecordsPerThread = atoi(optarg);
      else
         return 1;
   }
   std::vector<std::string> cases(argv + optind, argv + argc);
   auto selected = [&](const char *name) { return cases.empty() || (std::find(cases.begin(), cases.end(), name) != cases.end()); };

   if (!StartCoreDatabase("userdb-bench.db") || !InitIdTable())
   {
      fprintf(stderr, "userdb-bench: the database cannot be made\n");
      return 1;
   }
   StartDBWriter();
   bool ok = true;
   if (selected("UA-1"))
      RunTokenValidationBench();
   // The call stands left of the && so that the case runs whatever ok already holds.
   if (selected("UA-2"))
      ok = RunAuditWriteBench(options) && ok;
   StopDBWriter();
   return ok ? 0 : 1;
}
