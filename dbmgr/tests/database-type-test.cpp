// The database type menu: a valid number chooses, a wrong answer is asked again, and 0 or the end
// of input aborts.
#include "tool-runner.h"
#include <dbmgr.h>
#include <cstdio>

namespace
{
struct MenuCase
{
   const char *name;
   const char *driver;
   const char *input;
   const char *chosen; // null: aborted
};

class SelectDatabaseTypeTest : public testing::TestWithParam<MenuCase>
{
};

// Standard input is a file here, so the end of input arrives as it would from a closed terminal.
TEST_P(SelectDatabaseTypeTest, ChoosesOrAborts)
{
   std::string file = MakeTempFolder() + "/answers";
   WriteTextFile(file, GetParam().input);
   ASSERT_NE(freopen(file.c_str(), "r", stdin), nullptr);
   testing::internal::CaptureStdout();
   const char *chosen = SelectDatabaseType(GetParam().driver);
   std::string output = testing::internal::GetCapturedStdout();
   ASSERT_NE(freopen("/dev/null", "r", stdin), nullptr);
   EXPECT_STREQ(chosen, GetParam().chosen) << output;
   EXPECT_NE(output.find("Please select actual database type:\n"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Answers, SelectDatabaseTypeTest,
                         testing::Values(MenuCase{"Second", "pgsql", "2\n", "tsdb"}, MenuCase{"Trimmed", "odbc", "  3 \n", "mysql"},
                                         MenuCase{"RetryAfterTooLarge", "pgsql", "3\n1\n", "pgsql"},
                                         MenuCase{"RetryAfterText", "odbc", "4x\n5\n", "pgsql"}, MenuCase{"Zero", "odbc", "0\n", nullptr},
                                         MenuCase{"EndOfInput", "pgsql", "", nullptr},
                                         MenuCase{"EndOfInputAfterWrongAnswers", "pgsql", "7\nabc\n", nullptr}),
                         [](const testing::TestParamInfo<MenuCase> &info) { return std::string(info.param.name); });
} // namespace
