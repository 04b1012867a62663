// Stage lines of the consistency check. The cursor stays on the percentage
// of the open line, so progress overwrites it in place; an error message in
// between breaks the line, which is then drawn again.
#include "dbmgr-internal.h"
#include <ovterminal.h>

// Draws one terminal line per check stage, from an opening 0% through progress in place to a
// coloured verdict. StartStage records the global error and fix counters, and EndStage judges the
// stage by how far they have moved since. An error counter that differs from its value at the last
// draw means the line must be drawn again before the cursor is moved back over it.
int32_t g_dbCheckErrors = 0;
int32_t g_dbCheckFixes = 0;

static String s_stageName;
static int32_t s_errorsAtStart = 0;
static int32_t s_errorsAtDraw = 0;
static int32_t s_fixesAtStart = 0;
static int32_t s_workTotal = 0;
static int32_t s_workDone = 0;
static bool s_operationInProgress = false;
static BulkAnswer s_stageAnswer;

bool IsOperationInProgress()
{
   return s_operationInProgress;
}

void SetOperationInProgress(bool inProgress)
{
   s_operationInProgress = inProgress;
}

BulkAnswer &StageBulkAnswer()
{
   return s_stageAnswer;
}

void ResetBulkYesNo()
{
   s_stageAnswer.reset();
}

static void DrawStageLine()
{
   WriteToTerminalEx(L"\033[1m*\033[0m %-67ls  \033[37;1m[\033[0m   0%% \033[37;1m]\033[0m\b\b\b", s_stageName.cstr());
   s_operationInProgress = true;
   s_errorsAtDraw = g_dbCheckErrors;
}

void StartStage(const wchar_t *name, int32_t workTotal)
{
   // A null name draws the current stage's line again and keeps its counters and bulk answer.
   if (name != nullptr)
   {
      s_stageName = name;
      s_errorsAtStart = g_dbCheckErrors;
      s_fixesAtStart = g_dbCheckFixes;
      s_workTotal = workTotal;
      s_workDone = 0;
      ResetBulkYesNo();
   }
   DrawStageLine();
}

void SetStageWorkTotal(int32_t total)
{
   s_workTotal = total;
   if (s_workDone > total)
      s_workDone = total;
}

// A stage without work to count is complete.
static int32_t StagePercentage()
{
   if (s_workTotal <= 0)
      return 100;
   return static_cast<int32_t>(static_cast<int64_t>(s_workDone) * 100 / s_workTotal);
}

void UpdateStageProgress(int32_t amount)
{
   if (g_dbCheckErrors != s_errorsAtDraw)
      DrawStageLine();
   // Comparing with the work left avoids overflow in the sum and caps it: with 8 of 10 done, an
   // amount of 5 gives 10.
   s_workDone = (amount > s_workTotal - s_workDone) ? s_workTotal : s_workDone + amount;
   WriteToTerminalEx(L"\b\b\b%3d", StagePercentage());
}

void EndStage()
{
   int32_t newErrors = g_dbCheckErrors - s_errorsAtStart;
   int32_t newFixes = g_dbCheckFixes - s_fixesAtStart;
   int colour;
   const wchar_t *verdict;
   if (newErrors == 0)
   {
      colour = 32;
      verdict = L"PASSED";
   }
   else if (newFixes == newErrors)
   {
      colour = 33;
      verdict = L"FIXED ";
   }
   else
   {
      colour = 31;
      verdict = L"ERROR ";
   }
   if (g_dbCheckErrors != s_errorsAtDraw)
      DrawStageLine();
   // Five steps back from behind the digits reach the opening bracket. Each verdict is six
   // characters wide, so the bracketed text covers the percentage field exactly.
   WriteToTerminalEx(L"\b\b\b\b\b\033[37;1m[\033[%d;1m%ls\033[37;1m]\033[0m\n", colour, verdict);
   s_operationInProgress = false;
   ResetBulkYesNo();
}
