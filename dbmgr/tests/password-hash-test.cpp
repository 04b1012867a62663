// Generated passwords are letters and digits of the asked length (the hashes are read back from
// the database by the tests of the commands that store them).
#include <dbmgr.h>
#include <gtest/gtest.h>
#include <cwctype>

namespace
{
TEST(GenerateRandomPasswordTest, GivesLettersAndDigitsOfTheLength)
{
   wchar_t password[17];
   GenerateRandomPassword(password, 16);
   std::wstring text(password);
   EXPECT_EQ(text.size(), 16u);
   for (wchar_t ch : text)
      EXPECT_TRUE(ch < 128 && iswalnum(ch)) << static_cast<int>(ch);
}
} // namespace
