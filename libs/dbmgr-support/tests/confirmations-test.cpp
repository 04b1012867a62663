// Yes/no questions: keystrokes on a terminal, lines from a pipe, answers for the rest of a stage,
// forced and GUI modes, no at the end of input, and the end of the run on a fix under -E.
#include "dbmgr-test-support.h"

// Questions are asked here with keys typed into a pseudo-terminal or with lines waiting in a pipe,
// and both the answer and the printed text are compared. The input has to be in place before the
// question is asked. The modes and the answer kept for the rest of a stage outlive a single test,
// so TearDown clears them; a BulkAnswer object holds its answer only for the questions it is
// passed to.
class Confirmations : public testing::Test
{
protected:
   void TearDown() override
   {
      SetDBMgrForcedConfirmationMode(false);
      SetDBMgrGUIMode(false);
      SetDBMgrFailOnFixMode(false);
      SetOperationInProgress(false);
      ResetBulkYesNo();
   }
};

TEST_F(Confirmations, KeystrokesWithoutEchoOthersIgnored)
{
   struct Case
   {
      const char *keys;
      bool bulk, answer;
      const char *shown;
   };
   // In "xy" the x is ignored and y answers. In "asN" the question offers no All or Skip, so a and
   // s are ignored as well and N decides. The last case is Ctrl+D, which counts as no.
   static const Case cases[] = {
      {"xy", false, true, "Fix %d? (Yes/No) Y\n"},      {"qn", false, false, "Fix %d? (Yes/No) N\n"},
      {"asN", false, false, "Fix %d? (Yes/No) N\n"},    {"a", true, true, "Fix %d? (Yes/No/All/Skip) A\n"},
      {"\x04", false, false, "Fix %d? (Yes/No) N\n"},
   };
   for (const Case &c : cases)
   {
      BulkAnswer bulk;
      TerminalCapture terminal(true);
      terminal.type(c.keys);
      // The argument is itself "%d" and must be printed as it stands; formatting the finished text
      // a second time would spoil it.
      bool answer = c.bulk ? GetYesNoEx(bulk, L"Fix %ls?", L"%d") : GetYesNo(L"Fix %ls?", L"%d");
      EXPECT_EQ(answer, c.answer) << c.keys;
      EXPECT_EQ(terminal.take(), c.shown) << c.keys;
   }
}

TEST_F(Confirmations, AllAnswersRestOfStageNextStageAsksAgain)
{
   TerminalCapture terminal(true);
   StartStage(L"Stage one", 1);
   terminal.type("A");
   EXPECT_TRUE(GetYesNoEx(L"First?"));
   // No key is typed for this one: the A given before answers it, and it is shown as Y.
   EXPECT_TRUE(GetYesNoEx(L"Second?"));
   EndStage();
   StartStage(L"Stage two", 1);
   terminal.type("N");
   EXPECT_FALSE(GetYesNoEx(L"Third?"));
   EndStage();
   std::string output = terminal.take();
   // The leading line feed matters: the stage line is still open, so the question has to start on
   // a line of its own.
   EXPECT_NE(output.find("\nFirst? (Yes/No/All/Skip) A\n"), std::string::npos) << output;
   EXPECT_NE(output.find("Second? (Yes/No/All/Skip) Y\n"), std::string::npos) << output;
   EXPECT_NE(output.find("Third? (Yes/No/All/Skip) N\n"), std::string::npos) << output;
}

TEST_F(Confirmations, SkipAnswersNoForTheCallersSeries)
{
   BulkAnswer bulk;
   TerminalCapture terminal(true);
   terminal.type("S");
   EXPECT_FALSE(GetYesNoEx(bulk, L"One?"));
   EXPECT_FALSE(GetYesNoEx(bulk, L"Two?"));
   EXPECT_EQ(terminal.take(), "One? (Yes/No/All/Skip) S\nTwo? (Yes/No/All/Skip) N\n");
}

TEST_F(Confirmations, ForcedModeAnswersYesWithoutWaiting)
{
   SetDBMgrForcedConfirmationMode(true);
   // With empty input, a question that tried to read would be answered no, so the yes below shows
   // that nothing was read.
   PipedInput input("");
   TerminalCapture terminal;
   EXPECT_TRUE(GetYesNo(L"Delete %d rows?", 3));
   EXPECT_EQ(terminal.take(), "Delete 3 rows? (Yes/No) Y\n");
}

TEST_F(Confirmations, LineInputWhenNotATerminal)
{
   // The first line is no answer and is passed over; the second is taken as yes despite its
   // leading blanks and the extra word.
   PipedInput input("maybe\n  yes please\n");
   TerminalCapture terminal;
   EXPECT_TRUE(GetYesNo(L"Go?"));
   EXPECT_EQ(terminal.take(), "Go? (Yes/No) Y\n");
}

TEST_F(Confirmations, EndOfInputAnswersNo)
{
   // The x is no answer and the input then ends, which gives no. The second question meets the end
   // at once and must not wait.
   PipedInput input("x\n");
   TerminalCapture terminal;
   EXPECT_FALSE(GetYesNo(L"Go?"));
   EXPECT_FALSE(GetYesNo(L"Again?"));
   EXPECT_EQ(terminal.take(), "Go? (Yes/No) N\nAgain? (Yes/No) N\n");
}

TEST_F(Confirmations, GUIModeAsksYesNoOnly)
{
   SetDBMgrGUIMode(true);
   BulkAnswer bulk;
   // The a is passed over even though a BulkAnswer is given, so y answers and bulk.all stays
   // false.
   PipedInput input("a\ny\n");
   TerminalCapture terminal;
   EXPECT_TRUE(GetYesNoEx(bulk, L"Go?"));
   EXPECT_FALSE(bulk.all);
   // Forced and GUI mode together print nothing, which is why only the first question is expected
   // in the output.
   SetDBMgrForcedConfirmationMode(true);
   EXPECT_TRUE(GetYesNo(L"Silent?"));
   EXPECT_EQ(terminal.take(), "Go? (Yes/No) Y\n");
}

TEST_F(Confirmations, FailOnFixEndsProcess)
{
   SetDBMgrFailOnFixMode(true);
   // The call runs in a child process, so its exit does not end the test program.
   EXPECT_EXIT(GetYesNo(L"Fix?"), testing::ExitedWithCode(1), "");
}
