// Stage lines of the consistency check: the verdict follows the error and fix counters, progress
// is drawn again after an error and stops at the total, and a stage without work shows complete.
#include "dbmgr-test-support.h"

static const std::string STAGE_LINE = "\033[1m*\033[0m Checking things" + std::string(67 - 15, ' ') +
                                      "  \033[37;1m[\033[0m   0% \033[37;1m]\033[0m\b\b\b";

static std::string Verdict(int colour, const char *text)
{
   return "\b\b\b\b\b\033[37;1m[\033[" + std::to_string(colour) + ";1m" + text + "\033[37;1m]\033[0m\n";
}

TEST(CheckStages, VerdictFollowsErrorAndFixCounters)
{
   struct Case
   {
      int errors, fixes, colour;
      const char *verdict;
   };
   static const Case cases[] = {{0, 0, 32, "PASSED"}, {2, 2, 33, "FIXED "}, {2, 1, 31, "ERROR "}};
   for (const Case &c : cases)
   {
      TerminalCapture terminal;
      StartStage(L"Checking things", 10);
      UpdateStageProgress(5);
      g_dbCheckErrors += c.errors;
      g_dbCheckFixes += c.fixes;
      EndStage();
      // Errors in the stage broke its line, so it is drawn again before the verdict.
      std::string expected = STAGE_LINE + "\b\b\b 50" + (c.errors > 0 ? STAGE_LINE : "") + Verdict(c.colour, c.verdict);
      EXPECT_EQ(terminal.take(), expected) << c.verdict;
   }
}

TEST(CheckStages, ProgressRedrawsAfterErrorAndStopsAtTotal)
{
   TerminalCapture terminal;
   StartStage(L"Checking things", 4);
   g_dbCheckErrors++;
   UpdateStageProgress(3);
   UpdateStageProgress(3);
   SetStageWorkTotal(2);
   UpdateStageProgress(0);
   g_dbCheckFixes++;
   EndStage();
   EXPECT_EQ(terminal.take(), STAGE_LINE + STAGE_LINE + "\b\b\b 75\b\b\b100\b\b\b100" + Verdict(33, "FIXED "));
}

TEST(CheckStages, StageWithoutWorkShowsComplete)
{
   TerminalCapture terminal;
   StartStage(L"Checking things", 0);
   UpdateStageProgress(1);
   EndStage();
   EXPECT_EQ(terminal.take(), STAGE_LINE + "\b\b\b100" + Verdict(32, "PASSED"));
}
