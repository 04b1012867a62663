// The hysteresis of an access method as one table of result runs (A an
// answer, F no answer) over the required poll count, and the capability
// expiry with its grace period against a clock of the test's own.
#include "access-hysteresis.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
struct ResultRun
{
   const char *method;
   int32_t required;
   bool startsUnreachable;
   const char *results;
   // Per result: '-' nothing, 'L' lost (marked unreachable), 'R' restored.
   const char *steps;
   bool endsUnreachable;
};

const ResultRun s_resultRuns[] = {
    {"SNMP", 1, false, "FA", "LR", false},     {"SNMP", 3, false, "FAFF", "----", false},
    {"SSH", 3, false, "FAFF", "----", false},  {"SSH", 3, false, "FFAFFF", "-----L", true},
    {"NETCONF", 2, false, "FAF", "---", false}, {"NETCONF", 2, false, "FAFF", "---L", true},
    {"agent", 2, true, "AFA", "--R", false},   {"agent", 2, false, "FFFF", "-L--", true},
    {"Modbus", 3, true, "AFFA", "----", true}, {"Modbus", 1, true, "AAF", "R-L", true},
    {"SSH", 2, true, "AAFA", "-R--", false},
};
} // namespace

TEST(AccessHysteresisTest, ResultRunsFlipTheMethodOnlyAfterTheRequiredCount)
{
   for (const ResultRun &run : s_resultRuns)
   {
      AccessReachability state = {run.startsUnreachable, 0};
      std::string steps;
      for (const char *result = run.results; *result != 0; result++)
      {
         AccessStep step =
             (*result == 'A') ? CountAnswer(&state, run.required) : CountNoAnswer(&state, run.required);
         if (step == AccessStep::THRESHOLD_REACHED)
            MarkUnreachable(&state);
         steps += (step == AccessStep::THRESHOLD_REACHED) ? 'L' : ((step == AccessStep::RESTORED) ? 'R' : '-');
      }
      SCOPED_TRACE(std::string(run.method) + " R=" + std::to_string(run.required) + " " + run.results);
      EXPECT_EQ(steps, run.steps);
      EXPECT_EQ(state.unreachable, run.endsUnreachable);
   }
}

TEST(AccessHysteresisTest, ACapabilityExpiresOnlyPastTheExpirationAndTheGracePeriod)
{
   const time_t failed = 1000000;
   const uint32_t expiration = 604800;
   const uint32_t grace = 3600;
   struct Case
   {
      const char *name;
      time_t now;
      time_t recovered;
      bool expected;
      bool nodeUnreachable;
      bool expires;
   } cases[] = {
       {"at the expiration", failed + expiration, 0, false, false, false},
       {"past the expiration", failed + expiration + 1, 0, false, false, true},
       {"expected capability", failed + expiration + 1, 0, true, false, false},
       {"node unreachable", failed + expiration + 1, 0, false, true, false},
       {"within the grace period", failed + expiration + 1, failed + expiration - grace + 1, false, false, false},
       {"at the end of the grace period", failed + expiration + 1, failed + expiration + 1 - grace, false, false, false},
       {"past the grace period", failed + expiration + 2, failed + expiration + 1 - grace, false, false, true},
   };
   for (const Case &c : cases)
   {
      CapabilityExpiry expiry = {c.now, failed, c.recovered, expiration, grace, c.expected, c.nodeUnreachable};
      EXPECT_EQ(IsCapabilityExpired(expiry), c.expires) << c.name;
   }
}
