// A script that runs out of memory fails with an error of its own run; the
// host goes on, with the memory the script held given back.
#include "vm-test-helpers.h"
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>
#include <cstdio>

namespace
{
size_t HeldBytes()
{
   struct mallinfo2 info = mallinfo2();
   return info.uordblks + info.hblkhd;
}

// Room left to the scripts above what the process maps already.
const size_t HEADROOM = 128 * 1024 * 1024;

size_t MappedBytes()
{
   FILE *statm = fopen("/proc/self/statm", "r");
   unsigned long pages = 0;
   if (statm != nullptr)
   {
      if (fscanf(statm, "%lu", &pages) != 1)
         pages = 0;
      fclose(statm);
   }
   return pages * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

// Exits with 0 when every script fails with error 6 and a later script
// runs normally; else says what went wrong on stderr and exits with 1.
[[noreturn]] void ExhaustMemoryInScripts()
{
   static const char *const scripts[] = {
      "s = \"0123456789\"; while (true) s = s .. s;",
      "s = \"0123456789\"; while (true) s ..= s;",
      "a = []; s = \"0123456789abcdef0123456789abcdef\"; while (true) a.append(s .. a.size);",
      "a = []; i = 0; while (true) { a[i] = [i, i .. \"0123456789abcdef0123456789abcdef\"]; i++; }",
      "h = {}; i = 0; while (true) { h[\"key number \" .. i] = i; i++; }",
   };
   rlimit limit;
   limit.rlim_cur = limit.rlim_max = MappedBytes() + HEADROOM;
   if (setrlimit(RLIMIT_AS, &limit) != 0)
      _exit(2);
   int failures = 0;
   size_t heldBefore = HeldBytes();
   for (const char *script : scripts)
   {
      OVSL_VM *vm = CompileVM(script);
      bool success = vm->run();
      if (success || vm->getErrorCode() != OVSL_ERR_INTERNAL)
      {
         fprintf(stderr, "%s: %s\n", script, Outcome(vm, success).c_str());
         failures++;
      }
      delete vm;
   }
   size_t heldAfter = HeldBytes();
   if (heldAfter > heldBefore + 1024 * 1024)
   {
      fprintf(stderr, "%zu bytes still held after the failed scripts\n", heldAfter - heldBefore);
      failures++;
   }
   OVSL_VM *vm = CompileVM("s = \"\"; for (i = 0; i < 1000; i++) s = s .. \"x\"; return length(s);");
   std::string outcome = Outcome(vm, vm->run());
   delete vm;
   if (outcome != "1000")
   {
      fprintf(stderr, "later script: %s\n", outcome.c_str());
      failures++;
   }
   _exit((failures == 0) ? 0 : 1);
}
} // namespace

TEST(VMMemory, ExhaustedMemoryEndsTheScriptAndTheHostGoesOn)
{
   EXPECT_EXIT(ExhaustMemoryInScripts(), ::testing::ExitedWithCode(0), "");
}
