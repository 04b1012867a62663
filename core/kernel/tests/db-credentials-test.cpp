// Database credentials from outside the file: the password command's output, trimmed, replaces the
// password only when the command succeeds with output that fits; no vault changes nothing.
#include <gtest/gtest.h>
#include <ovcore-kernel-config.h>
#include <ovtext.h>

#include <string>

namespace
{
// A null expectedPassword means that only the length, 255, is checked, which spares the table a
// literal of that size.
struct PasswordCommandCase
{
   const char *name;
   const wchar_t *command;
   const wchar_t *expectedPassword;
};

TEST(DatabasePasswordCommand, OutputBecomesThePasswordOnlyWhenTheCommandSucceeds)
{
   // The format pads the number 0 to 300 digits. That is more than the 255 characters that are
   // accepted, and the password is then left alone rather than cut.
   std::wstring longOutput = L"printf '%0300d' 0";
   const PasswordCommandCase cases[] = {
       {"trailing line end removed", L"printf 'pass word\\r\\n'", L"pass word"},
       {"trailing blanks and tabs removed", L"printf 'pw \\t \\n\\n'", L"pw"},
       {"only white space gives an empty password", L"printf ' \\n'", L""},
       {"empty output leaves the password", L"true", L"unchanged"},
       {"failing command leaves the password", L"echo secret; exit 3", L"unchanged"},
       {"too long output leaves the password", longOutput.c_str(), L"unchanged"},
       {"255 bytes are accepted", L"printf '%0255d' 0", nullptr},
       {"standard error is not part of the password", L"echo oops >&2; echo pw", L"pw"},
   };
   for (const PasswordCommandCase &c : cases)
   {
      // Reset for each case, so that "unchanged" afterwards proves that the command did not touch
      // the password and no result carries over from the case before.
      wcslcpy(g_szDbPassword, L"unchanged", countof(g_szDbPassword));
      wcslcpy(g_szDbPasswordCommand, c.command, countof(g_szDbPasswordCommand));
      ExecuteDatabasePasswordCommand();
      if (c.expectedPassword != nullptr)
         EXPECT_STREQ(g_szDbPassword, c.expectedPassword) << c.name;
      else
         EXPECT_EQ(wcslen(g_szDbPassword), 255u) << c.name;
   }
   // With the command cleared, the function must return without altering the password.
   g_szDbPasswordCommand[0] = 0;
   wcslcpy(g_szDbPassword, L"kept", countof(g_szDbPassword));
   ExecuteDatabasePasswordCommand();
   EXPECT_STREQ(g_szDbPassword, L"kept");
}

TEST(VaultCredentials, NoVaultChangesNothing)
{
   // Both values are set to known, different texts, so overwriting either, or swapping them, would
   // show.
   wcslcpy(g_szDbLogin, L"login", countof(g_szDbLogin));
   wcslcpy(g_szDbPassword, L"password", countof(g_szDbPassword));
   LoadVaultDatabaseCredentials();
   EXPECT_STREQ(g_szDbLogin, L"login");
   EXPECT_STREQ(g_szDbPassword, L"password");
}
} // namespace
