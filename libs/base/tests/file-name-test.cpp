// The reduction of a peer's file name to its last part.
#include <ovfilename.h>

#include <gtest/gtest.h>

TEST(FileName, OnlyTheLastPartRemainsAndDotNamesAreEmpty)
{
   // Slash and backslash both separate parts, even mixed in one name: "a/b\c.mib" is cut after the
   // backslash and leaves "c.mib". Only exactly "." and ".." count as dot names, so "..." and
   // ".hidden" stay as they are.
   struct Case
   {
      const wchar_t *name;
      const wchar_t *clean;
   } cases[] = {
       {L"plain.txt", L"plain.txt"},   {L"../../etc/passwd", L"passwd"}, {L"..\\..\\boot.ini", L"boot.ini"}, {L"a/b\\c.mib", L"c.mib"},
       {L"dir/", L""},                 {L"..", L""},                     {L"x/.", L""},                      {L"x\\..", L""},
       {L"", L""},                     {L"...", L"..."},                 {L".hidden", L".hidden"},
   };
   for (const Case &c : cases)
      EXPECT_STREQ(GetCleanFileName(c.name).cstr(), c.clean) << "name: " << testing::PrintToString(std::wstring(c.name));
   EXPECT_TRUE(GetCleanFileName(nullptr).isEmpty());
}
