// The clock of the AI operators' scheduler, iterations and check runs, in
// seconds: the system's, or a test's own so schedules, budgets, cooldowns
// and re-notify intervals are tested without waiting.
#include "ai-operator-instance.h"
#include "ovcore-ai-operators.h"

#include <atomic>
#include <ctime>

namespace
{
std::atomic<int64_t (*)()> s_clock{nullptr};
} // namespace

int64_t AIOperatorClockNow()
{
   int64_t (*clock)() = s_clock;
   return (clock != nullptr) ? clock() : static_cast<int64_t>(time(nullptr));
}

void SetAIOperatorClock(int64_t (*clock)())
{
   s_clock = clock;
}
