// The export tests' clock, held in place of the module's.
#include "export-test-support.h"

#include "otlp-clock.h"

std::atomic<time_t> HeldClock::s_now{1767225600};
std::atomic<uint64_t> HeldClock::s_reads{0};

HeldClock::HeldClock()
{
   SetOtlpClock(now);
}

HeldClock::~HeldClock()
{
   SetOtlpClock(nullptr);
}
