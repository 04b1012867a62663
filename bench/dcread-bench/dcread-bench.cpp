// Speed of the collected-data reads of client sessions beside a baseline
// each, in one program that starts the server once: DR-1 (one node's last
// values over 16 connections beside the echo server) and DR-2 (one item's
// history paged over OVCP beside psql). Each case prints its runs and its
// ratio; the program fails when a case could not be measured.
//   dcread-bench [-n runs] [-r history rows] [-d seconds a DR-1 run] [-s DR-1 connections] [-i DR-1 items] [-t driver threads]
#include "bench-core-main.h"
#include "dcread-cases.h"
#include "dcread-server.h"

#include "bench-int-options.h"

#include <cstdio>

int BenchMain(int argc, char *argv[])
{
   DcReadOptions options;
   if (!ParseIntOptions(argc, argv,
                        {{'n', &options.runs},
                         {'r', &options.historyRows},
                         {'d', &options.lastValueSeconds},
                         {'s', &options.lastValueConnections},
                         {'i', &options.lastValueItems},
                         {'t', &options.driverThreads}}))
   {
      fprintf(stderr, "Usage: dcread-bench [-n runs] [-r history rows] [-d seconds a DR-1 run] [-s DR-1 connections] [-i DR-1 items] "
                      "[-t driver threads]\n");
      return 1;
   }
   std::unique_ptr<DcReadServer> server = StartDcReadServer();
   if (server == nullptr)
      return 1;
   bool lastValues = RunLastValuesCase(options, *server);
   bool history = RunHistoryCase(options, *server);
   return (lastValues && history) ? 0 : 1;
}
