// The binding pass runs filter 0 of each owner over every candidate in one
// VM, binding the candidate's globals and the owner's anew for each run;
// the bare VM only points "$object" at the candidate and runs. Both use the
// same compiled filter and the same candidate snapshot.
#include "filter-bench.h"
#include "pass-rates.h"

#include "config-internal.h"

#include <ovcore-classes-container.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-indexes.h>
#include <ovcore-objects-insert.h>
#include <ovcore-script-objects-vm.h>

#include <ovsl-program.h>
#include <ovsl-vm.h>
#include <ovsrvflags.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace
{
// One filter to measure. Its position in s_filterKinds is also its index into the owners, programs
// and rates of RunFilterBench, so all of them must keep the same order.
struct FilterKind
{
   const char *name;
   // The owners are given this text and the bare VM's program is compiled from it, so one change
   // here reaches both sides.
   const wchar_t *source;
};

// Every candidate is of role web at site riga, so the second filter reads
// all three attributes before it answers false; neither filter binds.
const FilterKind s_filterKinds[] = {
    {"trivial", L"return false;"},
    {"three attributes", L"return ($object.role == \"web\") && ($object.site == \"riga\") && ($object.rack == \"r9\");"},
};

void InsertCandidates(int count)
{
   for (int n = 0; n < count; n++)
   {
      auto node = std::make_shared<Node>(L"node", InetAddress(0x0A000000 + static_cast<uint32_t>(n) + 1), 0);
      NetObjInsert(node, true, false);
      node->setCustomAttribute(L"role", SharedString(L"web"), 0, StateChange::SET);
      node->setCustomAttribute(L"site", SharedString(L"riga"), 0, StateChange::SET);
      node->setCustomAttribute(L"rack", SharedString(L"r1"), 0, StateChange::SET);
   }
}

std::vector<std::shared_ptr<Container>> InsertOwners(int count, const wchar_t *filter)
{
   std::vector<std::shared_ptr<Container>> owners;
   for (int i = 0; i < count; i++)
   {
      auto owner = std::make_shared<Container>(L"owner");
      NetObjInsert(owner, true, false);
      owner->setAutoBindFilter(0, filter);
      owner->setAutoBindFlags(1);
      owners.push_back(owner);
   }
   return owners;
}

} // namespace

// Returns false when a goal is missed, but also when the candidate count is wrong or a filter does
// not compile; in those two cases nothing has been timed and no rates are printed.
bool RunFilterBench(const FilterBenchSettings &settings)
{
   SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
   SetServerFlag(AF_RESTRICT_SCRIPT_WRITES);
   // No database: every variable reads as its default.
   std::unordered_map<std::wstring, std::wstring> noVariables;
   ConfigCache().replaceAll(std::move(noVariables));
   InsertCandidates(settings.candidates);
   std::unique_ptr<SharedObjectArray<NetObj>> candidates = AutoBindTarget::getObjectsForAutoBind(L"ContainerAutoBind");
   // RunPassRate is told settings.candidates, not the size of this snapshot, so the two must agree
   // or the rates would stand for a different number of filter runs.
   if (candidates->size() != settings.candidates)
   {
      fprintf(stderr, "autobind-bench: %d candidates instead of %d\n", candidates->size(), settings.candidates);
      return false;
   }

   const int kindCount = sizeof(s_filterKinds) / sizeof(s_filterKinds[0]);
   std::vector<std::vector<std::shared_ptr<Container>>> owners;
   std::vector<std::unique_ptr<OVSL_Program>> programs;
   for (const FilterKind &kind : s_filterKinds)
   {
      // The owners of both kinds exist together, so 500 owners make 1,000 containers, but a pass
      // polls only those of its own kind.
      owners.push_back(InsertOwners(settings.owners, kind.source));
      programs.emplace_back(CompileServerScript(kind.source, L"Bench", nullptr, 0, L"%ls", L"bench"));
      if (programs.back() == nullptr)
         return false;
   }

   std::vector<PairRates> rates(kindCount);
   for (int r = 0; r < settings.repetitions; r++)
   {
      for (int k = 0; k < kindCount; k++)
      {
         auto frame = [&]
         {
            // One poll covers every candidate, so 500 owners over 10,000 candidates make 5,000,000
            // filter runs in a pass.
            return RunPassRate(settings.threads, settings.owners, settings.candidates,
                               [&](int owner) { owners[k][owner]->runContainerAutoBindPoll(); });
         };
         auto bare = [&]
         {
            // The owner index is ignored: each call repeats the same program over the same
            // snapshot, which gives the bare side as many runs as the binding pass.
            return RunPassRate(settings.threads, settings.owners, settings.candidates,
                               [&](int) { RunBareVM(programs[k].get(), *candidates); });
         };
         rates[k].measure(r, frame, bare);
      }
   }

   bool goalsMet = true;
   printf("filter runs: %d owners over %d candidates on %d threads, median of %d\n", settings.owners, settings.candidates,
          settings.threads, settings.repetitions);
   for (int k = 0; k < kindCount; k++)
   {
      double frame = Median(rates[k].frame), bare = Median(rates[k].bare);
      // The median of the stored ratios need not equal the quotient of the two medians printed
      // beside it: pairs 40/100, 60/80 and 50/50 have medians 50 and 80, a quotient of 0.63, but a
      // median ratio of 0.75.
      double ratio = Median(rates[k].ratios);
      printf("  %-17s binding pass %10.0f runs/s (%8.0f per thread), bare VM %10.0f runs/s, median ratio %.2f (goal >= 0.5)\n",
             s_filterKinds[k].name, frame, frame / settings.threads, bare, ratio);
      goalsMet = goalsMet && (ratio >= 0.5);
      // The absolute goal applies to the trivial filter alone, which must therefore stay first in
      // s_filterKinds. On 8 threads it asks for 1,600,000 runs per second in all.
      if (k == 0)
         goalsMet = goalsMet && (frame / settings.threads >= 200000);
   }
   printf("  goals %s\n", goalsMet ? "met" : "missed");
   return goalsMet;
}
