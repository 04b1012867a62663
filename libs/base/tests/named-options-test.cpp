// Named option values: matching, blanks, absent and empty options, cutting to the buffer.
#include <ovoptions.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
struct OptionCase
{
   const wchar_t *text;
   const wchar_t *name;
   bool found;
   const wchar_t *value;
};

// Names match whole and without regard to case, and blanks around name and value are dropped. A
// name with no equals sign is not found, and later equals signs belong to the value.
TEST(NamedOptions, ValueOfTheFirstOptionOfThatName)
{
   const OptionCase cases[] = {
       {L"source=router 1;severity=3", L"source", true, L"router 1"},
       {L"source=router 1;severity=3", L"severity", true, L"3"},
       {L" Key = alarm-7 ; key=second", L"key", true, L"alarm-7"},
       {L"timestamp=", L"timestamp", true, L""},
       {L"sourcefoo=1;source", L"source", false, L""},
       {L"a=1;;b=2;", L"b", true, L"2"},
       {L"url=http://h/?x=1", L"url", true, L"http://h/?x=1"},
       {L"", L"source", false, L""},
   };
   for (const OptionCase &c : cases)
   {
      // The starting text shows that a missing option empties the buffer rather than leaving it
      // alone.
      wchar_t buffer[64] = L"unchanged";
      EXPECT_EQ(ExtractNamedOptionValueW(c.text, c.name, buffer, 64), c.found) << c.text << " / " << c.name;
      EXPECT_EQ(std::wstring(buffer), std::wstring(c.value)) << c.text << " / " << c.name;
   }
}

TEST(NamedOptions, ValueIsCutToTheBuffer)
{
   // Four characters hold three of the value and the terminator; a cut value still counts as
   // found.
   wchar_t buffer[4];
   EXPECT_TRUE(ExtractNamedOptionValueW(L"key=abcdef", L"key", buffer, 4));
   EXPECT_EQ(std::wstring(buffer), L"abc");
}
} // namespace
