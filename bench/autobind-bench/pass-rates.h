// What the binding pass benchmarks share: the rate of filter runs when
// owners' passes are spread over threads, the bare VM side of each
// comparison, and medians of repetitions.
#pragma once

#include <functional>
#include <vector>

class NetObj;
class OVSL_Program;
template <class T> class SharedObjectArray;

// Runs work(owner index) for every owner, spread over the threads; the
// runs per second of owners times runsPerOwner.
double RunPassRate(int threads, int owners, int runsPerOwner, const std::function<void(int)> &work);
double Median(std::vector<double> values);

// The rates of the two sides of a comparison, one pair a repetition, and
// each repetition's ratio from its own pair.
struct PairRates
{
   std::vector<double> frame;
   std::vector<double> bare;
   std::vector<double> ratios;

   // Runs both sides once; which goes first alternates with the
   // repetition, so that a change of the machine's load weighs on both
   // alike.
   void measure(int repetition, const std::function<double()> &frameRate, const std::function<double()> &bareRate);
};
// The filter's runs in the VM alone over the candidates, "$object" set to
// each in turn; a failed run or a true answer is reported.
void RunBareVM(const OVSL_Program *program, const SharedObjectArray<NetObj> &candidates);
