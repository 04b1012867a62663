// Each circuit's automatic binding poll runs in the binding frame: its
// poller lock and poll state, the snapshot of every interface of the
// index, filter 0 in one VM with the candidate's and the circuit's
// globals bound anew for each run. The bare side runs the same compiled
// filter over the same interfaces with only "$object" set.
#include "circuit-bench.h"
#include "pass-rates.h"

#include <ovcore-classes-circuit.h>
#include <ovcore-classes-interface.h>
#include <ovcore-objects-poller-info.h>
#include <ovcore-objects-indexes.h>
#include <ovcore-objects-insert.h>
#include <ovcore-script-objects-vm.h>

#include <ovsl-program.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace
{
// Every interface is a LAN port, so the filter reads its attribute and
// answers false: nothing is bound.
const wchar_t CIRCUIT_FILTER[] = L"return $object.link == \"wan\";";

void InsertInterfaces(int count)
{
   for (int i = 0; i < count; i++)
   {
      auto iface = std::make_shared<Interface>(L"eth0", 0, 0);
      NetObjInsert(iface, true, false);
      iface->setCustomAttribute(L"link", SharedString(L"lan"), 0, StateChange::SET);
   }
}

std::vector<std::shared_ptr<Circuit>> InsertCircuits(int count)
{
   std::vector<std::shared_ptr<Circuit>> circuits;
   for (int i = 0; i < count; i++)
   {
      auto circuit = std::make_shared<Circuit>(L"circuit");
      NetObjInsert(circuit, true, false);
      circuit->setAutoBindFilter(0, CIRCUIT_FILTER);
      circuit->setAutoBindFlags(1);
      circuits.push_back(circuit);
   }
   return circuits;
}

void PollCircuit(const std::shared_ptr<Circuit> &circuit)
{
   std::unique_ptr<PollerInfo> poller(RegisterPoller(PollType::AUTOBIND, circuit));
   circuit->autobindPoll(poller.get(), nullptr, 0);
}
} // namespace

bool RunCircuitBench(const CircuitBenchSettings &settings)
{
   InsertInterfaces(settings.interfaces);
   std::unique_ptr<SharedObjectArray<NetObj>> interfaces =
       g_idxObjectById.getObjects([](NetObj *object) { return object->getObjectClass() == OBJECT_INTERFACE; });
   if (interfaces->size() != settings.interfaces)
   {
      fprintf(stderr, "autobind-bench: %d interfaces instead of %d\n", interfaces->size(), settings.interfaces);
      return false;
   }
   std::vector<std::shared_ptr<Circuit>> circuits = InsertCircuits(settings.circuits);
   std::unique_ptr<OVSL_Program> program(CompileServerScript(CIRCUIT_FILTER, L"Bench", nullptr, 0, L"%ls", L"bench"));
   if (program == nullptr)
      return false;

   PairRates rates;
   for (int r = 0; r < settings.repetitions; r++)
   {
      auto frame = [&]
      { return RunPassRate(settings.threads, settings.circuits, settings.interfaces, [&](int c) { PollCircuit(circuits[c]); }); };
      auto bare = [&] {
         return RunPassRate(settings.threads, settings.circuits, settings.interfaces, [&](int) { RunBareVM(program.get(), *interfaces); });
      };
      rates.measure(r, frame, bare);
   }
   for (const std::shared_ptr<Circuit> &circuit : circuits)
   {
      if (circuit->getChildrenCount(-1) != 0)
         fprintf(stderr, "autobind-bench: a circuit bound an interface\n");
   }

   double ratio = Median(rates.ratios);
   bool goalMet = ratio >= 0.5;
   printf("circuit filter: %d circuits over %d interfaces on %d threads, median of %d\n", settings.circuits, settings.interfaces,
          settings.threads, settings.repetitions);
   printf("  binding poll %10.0f runs/s (%8.0f per thread), bare VM %10.0f runs/s, median ratio %.2f (goal >= 0.5)\n", Median(rates.frame),
          Median(rates.frame) / settings.threads, Median(rates.bare), ratio);
   printf("  goal %s\n", goalMet ? "met" : "missed");
   return goalMet;
}
