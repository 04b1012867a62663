// The MIB compiler as the server runs it (ovmibc -m -a over a folder, the
// compiled file written in place) on two sets of modules:
// - the standard MIBs: those Debian ships with net-snmp and the SMI base
//   modules of tools/tests/mibs/base, beside snmptranslate loading and
//   resolving the same folder (-m ALL -Tp); goal: no slower than it;
// - a generated module of 200,000 siblings under one parent
//   (tools/tests/sibling-mib-module.h; ORVANE_BENCH_MIB_SIBLINGS sets
//   another number); goal: under 2 s.
// The standard MIBs also compile uncompressed (-u), which shows what the
// compression costs that the file's bytes fix at zlib's best level. Five
// runs of each, the cases alternating within a run; medians of the wall time
// and of the CPU time (user and system) the child used: the gap between them
// is mostly the file's durable replace (fsync and rename).
#include "bench-peer-runs.h"
#include "sibling-mib-module.h"

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace
{
constexpr int RUNS = 5;
constexpr double SIBLINGS_GOAL_SECONDS = 2.0;
const char *const DEBIAN_MIBS = "/usr/share/snmp/mibs";

struct Case
{
   const char *name;
   std::vector<std::string> command;
   std::vector<double> seconds = {};
   std::vector<double> cpuSeconds = {};
};

double ChildrenCpuSeconds()
{
   rusage usage;
   getrusage(RUSAGE_CHILDREN, &usage);
   return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

std::string CompilerPath()
{
   return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "ovmibc").string();
}

size_t Siblings()
{
   const char *given = getenv("ORVANE_BENCH_MIB_SIBLINGS");
   return (given != nullptr) ? strtoul(given, nullptr, 10) : 200000;
}

void CopyModules(const std::string &from, const std::string &to)
{
   for (const auto &entry : std::filesystem::directory_iterator(from))
      std::filesystem::copy_file(entry.path(), to + "/" + entry.path().filename().string());
}

// False when a run failed (reported).
bool RunAlternating(std::vector<Case> &cases)
{
   for (int run = 0; run < RUNS; run++)
   {
      for (Case &c : cases)
      {
         bool failed = false;
         double cpuBefore = ChildrenCpuSeconds();
         c.seconds.push_back(Seconds([&] { return RunTool(c.command); }, &failed));
         c.cpuSeconds.push_back(ChildrenCpuSeconds() - cpuBefore);
         if (failed)
         {
            fprintf(stderr, "%s failed\n", c.name);
            return false;
         }
      }
   }
   return true;
}
} // namespace

int main()
{
   char folder[] = "/tmp/mib-bench.XXXXXX";
   std::string base = mkdtemp(folder);
   std::string standard = base + "/standard", siblings = base + "/siblings", state = base + "/state";
   for (const std::string &made : { standard, siblings, state })
      std::filesystem::create_directory(made);
   CopyModules(BASE_MIBS_DIR, standard);
   CopyModules(DEBIAN_MIBS, standard);
   CopyModules(BASE_MIBS_DIR, siblings);
   size_t count = Siblings();
   std::ofstream(siblings + "/GEN-SIBLINGS-MIB.txt") << SiblingMibModule(count).text();
   // snmptranslate keeps its configuration and state where it is told, not in the user's home.
   setenv("SNMPCONFPATH", state.c_str(), 1);
   setenv("SNMP_PERSISTENT_DIR", state.c_str(), 1);

   std::string compiler = CompilerPath();
   std::vector<Case> cases = {
      { "ovmibc, standard MIBs", { compiler, "-m", "-a", "-e", "txt", "-d", standard, "-o", base + "/standard.cmib" } },
      { "ovmibc -u, standard MIBs", { compiler, "-m", "-a", "-u", "-e", "txt", "-d", standard, "-o", base + "/uncompressed.cmib" } },
      { "snmptranslate, standard MIBs", { "snmptranslate", "-M", standard, "-m", "ALL", "-Tp" } },
      { "ovmibc, siblings", { compiler, "-m", "-a", "-e", "txt", "-d", siblings, "-o", base + "/siblings.cmib" } },
   };
   bool completed = RunAlternating(cases);
   std::filesystem::remove_all(base);
   if (!completed)
      return 1;

   for (const Case &c : cases)
      printf("%-30s median %8.1f ms wall, %8.1f ms CPU\n", c.name, Median(c.seconds) * 1000, Median(c.cpuSeconds) * 1000);
   double ratio = Median(cases[0].seconds) / Median(cases[2].seconds);
   double siblingSeconds = Median(cases[3].seconds);
   bool standardMet = ratio <= 1.0, siblingsMet = siblingSeconds < SIBLINGS_GOAL_SECONDS;
   printf("standard MIBs: %.2f x the time of snmptranslate (goal at most 1.0: %s)\n", ratio, standardMet ? "met" : "MISSED");
   printf("%zu siblings: %.2f s (goal under %.1f s: %s)\n", count, siblingSeconds, SIBLINGS_GOAL_SECONDS, siblingsMet ? "met" : "MISSED");
   return (standardMet && siblingsMet) ? 0 : 1;
}
