// Measuring the binding pass: filter runs per second with owners spread over threads, pairs of
// frame and bare rates in alternating order, medians, and the bare VM's run of a filter.
#include "pass-rates.h"

#include <ovcore-objects-netobj.h>
#include <ovcore-script-objects-vm.h>

#include <ovsl-program.h>
#include <ovsl-vm.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

static const OVSL_Identifier s_objectName("$object");

double Median(std::vector<double> values)
{
   std::sort(values.begin(), values.end());
   size_t n = values.size();
   return (n % 2 == 1) ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void PairRates::measure(int repetition, const std::function<double()> &frameRate, const std::function<double()> &bareRate)
{
   if (repetition % 2 == 0)
   {
      frame.push_back(frameRate());
      bare.push_back(bareRate());
   }
   else
   {
      bare.push_back(bareRate());
      frame.push_back(frameRate());
   }
   ratios.push_back(frame.back() / bare.back());
}

double RunPassRate(int threads, int owners, int runsPerOwner, const std::function<void(int)> &work)
{
   std::atomic<int> next(0);
   auto start = std::chrono::steady_clock::now();
   std::vector<std::thread> workers;
   for (int t = 0; t < threads; t++)
   {
      workers.emplace_back(
          [&]
          {
             for (int owner = next++; owner < owners; owner = next++)
                work(owner);
          });
   }
   for (std::thread &worker : workers)
      worker.join();
   double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
   return static_cast<double>(owners) * runsPerOwner / seconds;
}

void RunBareVM(const OVSL_Program *program, const SharedObjectArray<NetObj> &candidates)
{
   ScriptVMHandle handle = CreateServerScriptVM(program, candidates.getShared(0), nullptr);
   OVSL_VM *vm = handle.vm;
   for (const std::shared_ptr<NetObj> &candidate : candidates)
   {
      vm->setGlobalVariable(s_objectName, candidate->createOVSLObject(vm));
      if (!vm->run() || vm->getResult()->isTrue())
         fprintf(stderr, "autobind-bench: the bare filter run failed or answered true\n");
   }
   delete vm;
}
