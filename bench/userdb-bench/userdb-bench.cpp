// The user database benchmarks' database and their main:
//   userdb-bench
#include "userdb-bench.h"

#include "bench-core-database.h"

#include <ovcore-kernel-ids.h>

#include <cstdio>

int main()
{
   if (!StartCoreDatabase("userdb-bench.db") || !InitIdTable())
   {
      fprintf(stderr, "userdb-bench: the benchmark database cannot be made\n");
      return 1;
   }
   RunTokenValidationBench();
   DBConnectionPoolShutdown();
   return 0;
}
