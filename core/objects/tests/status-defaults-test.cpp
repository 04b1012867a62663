// The system-wide status settings read from the configuration variables of
// a database made by the creation script.
#include "core-db-environment.h"

#include <ovcore-kernel-configvars.h>
#include <ovcore-objects-status.h>

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Reads the defaults back through the two functions that status calculation uses. Each case
// removes the variables listed here, writes its own, loads the settings and compares the
// propagated statuses, the algorithm and the thresholds. The list has to name every variable a
// case sets, or a value would carry over into the next case.
const wchar_t *const s_variables[] = {
   L"Objects.StatusCalculation.CalculationAlgorithm", L"Objects.StatusCalculation.PropagationAlgorithm",
   L"Objects.StatusCalculation.FixedStatusValue",     L"Objects.StatusCalculation.Shift",
   L"Objects.StatusCalculation.Translation",          L"Objects.StatusCalculation.SingleThreshold",
   L"Objects.StatusCalculation.Thresholds",
};

struct Setting
{
   const wchar_t *name;
   const wchar_t *value;
};

// The result has nine entries, and the index of each is the status that was propagated.
std::vector<int> PropagatedStatuses()
{
   std::vector<int> statuses;
   for (int status = STATUS_NORMAL; status <= STATUS_TESTING; status++)
      statuses.push_back(GetDefaultPropagatedStatus(status));
   return statuses;
}

// A shift of 2 turns 1 and 2 into 3 and 4, and 3 and 4 stop at 4. Lists are pairs of hex digits:
// "5A4628" is 90, 70, 40, and the missing fourth threshold keeps its default of 50. "0304"
// translates warning to 3 and minor to 4, and the two missing elements become 1. A number followed
// by other text, such as "3x", counts as malformed and is not read as 3.
TEST(StatusDefaults, AreReadFromTheConfigurationWithDefaultsForWhatIsMissing)
{
   struct Case
   {
      const char *name;
      std::vector<Setting> settings;
      std::vector<int> propagated; // for statuses 0 to 8
      int algorithm;
      int singleThreshold;
      std::vector<int> thresholds;
   } cases[] = {
      {"nothing set", {}, {0, 1, 2, 3, 4, 5, 6, 7, 8}, CALC_MOST_CRITICAL, 75, {50, 50, 50, 50}},
      {"relative by two",
       {{L"Objects.StatusCalculation.PropagationAlgorithm", L"3"}, {L"Objects.StatusCalculation.Shift", L"2"}},
       {0, 3, 4, 4, 4, 5, 6, 7, 8},
       CALC_MOST_CRITICAL,
       75,
       {50, 50, 50, 50}},
      {"fixed", {{L"Objects.StatusCalculation.PropagationAlgorithm", L"2"}, {L"Objects.StatusCalculation.FixedStatusValue", L"3"}},
       {0, 3, 3, 3, 3, 5, 6, 7, 8}, CALC_MOST_CRITICAL, 75, {50, 50, 50, 50}},
      {"translation of two elements",
       {{L"Objects.StatusCalculation.PropagationAlgorithm", L"4"}, {L"Objects.StatusCalculation.Translation", L"0304"}},
       {0, 3, 4, 1, 1, 5, 6, 7, 8},
       CALC_MOST_CRITICAL,
       75,
       {50, 50, 50, 50}},
      {"malformed values take their defaults",
       {{L"Objects.StatusCalculation.PropagationAlgorithm", L"abc"},
        {L"Objects.StatusCalculation.CalculationAlgorithm", L"3x"},
        {L"Objects.StatusCalculation.SingleThreshold", L""}},
       {0, 1, 2, 3, 4, 5, 6, 7, 8},
       CALC_MOST_CRITICAL,
       75,
       {50, 50, 50, 50}},
      {"algorithm 0 propagates unknown", {{L"Objects.StatusCalculation.PropagationAlgorithm", L"0"}}, {5, 5, 5, 5, 5, 5, 5, 5, 5},
       CALC_MOST_CRITICAL, 75, {50, 50, 50, 50}},
      {"thresholds",
       {{L"Objects.StatusCalculation.CalculationAlgorithm", L"3"},
        {L"Objects.StatusCalculation.SingleThreshold", L"60"},
        {L"Objects.StatusCalculation.Thresholds", L"5A4628"}},
       {0, 1, 2, 3, 4, 5, 6, 7, 8},
       CALC_MULTIPLE_THRESHOLDS,
       60,
       {90, 70, 40, 50}},
   };
   for (const Case &c : cases)
   {
      for (const wchar_t *name : s_variables)
         ConfigDelete(name);
      for (const Setting &setting : c.settings)
         ASSERT_TRUE(ConfigWriteStr(setting.name, setting.value, true)) << c.name;
      LoadStatusCalculationDefaults();

      EXPECT_EQ(PropagatedStatuses(), c.propagated) << c.name;
      int singleThreshold;
      int *thresholds;
      // This call fills both variables, so it has to come before the checks that read them.
      EXPECT_EQ(GetDefaultStatusCalculation(&singleThreshold, &thresholds), c.algorithm) << c.name;
      EXPECT_EQ(singleThreshold, c.singleThreshold) << c.name;
      EXPECT_EQ(std::vector<int>(thresholds, thresholds + 4), c.thresholds) << c.name;
   }
}
}
