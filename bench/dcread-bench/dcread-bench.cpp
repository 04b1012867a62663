// Speed of the collected-data reads of client sessions beside a baseline
// each, in one program that starts the server once: DR-2 (one item's
// history paged over OVCP beside psql). Each case prints its runs and its
// ratio; the program fails when a case could not be measured.
//   dcread-bench [-n runs] [-r history rows]
#include "dcread-cases.h"
#include "dcread-server.h"

#include "bench-int-options.h"

#include <cstdio>

int main(int argc, char *argv[])
{
   DcReadOptions options;
   if (!ParseIntOptions(argc, argv, {{'n', &options.runs}, {'r', &options.historyRows}}))
   {
      fprintf(stderr, "Usage: dcread-bench [-n runs] [-r history rows]\n");
      return 1;
   }
   std::unique_ptr<DcReadServer> server = StartDcReadServer();
   if (server == nullptr)
      return 1;
   bool measured = RunHistoryCase(options, *server);
   return measured ? 0 : 1;
}
