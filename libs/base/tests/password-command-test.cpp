// Passwords from a command: the trimmed output, a failing, silent or too talkative command that
// leaves the buffer alone, and a slow one that times out.
#include <gtest/gtest.h>
#include "ovsecret.h"

TEST(PasswordCommand, OutcomesOfTheCommand)
{
   struct Case
   {
      const wchar_t *command;
      PasswordCommandResult result;
      const wchar_t *password; // buffer content afterwards
      int exitCode;
   } cases[] = {
      { L"printf 's3 cret \\n\\n'", PasswordCommandResult::Success, L"s3 cret", 0 },
      { L"echo oops; exit 3", PasswordCommandResult::CommandFailed, L"unchanged", 3 },
      { L"true", PasswordCommandResult::EmptyOutput, L"unchanged", 0 },
      { L"printf '%0300d' 0", PasswordCommandResult::TooLong, L"unchanged", 0 },
      { L"echo on-stderr >&2; printf pw", PasswordCommandResult::Success, L"pw", 0 },
   };
   for (const auto &c : cases)
   {
      wchar_t password[256] = L"unchanged";
      int exitCode = -1;
      EXPECT_EQ(ReadPasswordFromCommand(c.command, 10000, 255, password, countof(password), &exitCode), c.result) << c.command;
      EXPECT_STREQ(password, c.password);
      EXPECT_EQ(exitCode, c.exitCode) << c.command;
   }
}

TEST(PasswordCommand, SlowCommandTimesOut)
{
   wchar_t password[64] = L"unchanged";
   int exitCode;
   EXPECT_EQ(ReadPasswordFromCommand(L"sleep 30", 200, 255, password, countof(password), &exitCode), PasswordCommandResult::TimedOut);
   EXPECT_STREQ(password, L"unchanged");
}
