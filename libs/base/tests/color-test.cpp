// CSS colour texts in and out: every accepted form, the texts refused, and
// the two output forms.
#include <ovcolor.h>

#include <gtest/gtest.h>

namespace
{
TEST(Color, ParsesCSSTexts)
{
   // Three rows carry the arithmetic. Each digit of #f80 is doubled, giving FF, 88 and 00. 50% of
   // 255 is 127.5 and must come out as 128. The out-of-range 300 and -1 are pulled to 255 and 0,
   // not refused.
   struct Case
   {
      const wchar_t *text;
      Color color;
   } cases[] = {
       {L"#f80", Color(0xFF, 0x88, 0x00)},          {L"#FF8800", Color(0xFF, 0x88, 0x00)},
       {L"  #1a2B3c ", Color(0x1A, 0x2B, 0x3C)},    {L"red", Color(255, 0, 0)},
       {L"RebeccaPurple", Color(0x66, 0x33, 0x99)}, {L"aliceblue", Color(0xF0, 0xF8, 0xFF)},
       {L"yellowgreen", Color(0x9A, 0xCD, 0x32)},   {L"rgb(51, 102, 153)", Color(51, 102, 153)},
       {L"RGB(51,102,153)", Color(51, 102, 153)},   {L"rgb(51 102 153)", Color(51, 102, 153)},
       {L"rgb(100%, 50%, 0%)", Color(255, 128, 0)}, {L"rgb(300, -1, 0)", Color(255, 0, 0)},
   };
   for (const Case &c : cases)
   {
      // Starts as the opposite of the expected answer, so the check holds only if parseCSS really
      // writes the flag.
      bool valid = false;
      EXPECT_EQ(Color::parseCSS(c.text, &valid), c.color) << c.text;
      EXPECT_TRUE(valid) << c.text;
   }
   // Near misses: five hex digits, a name that merely begins with red, and too few, too many or
   // empty components.
   const wchar_t *refused[] = {L"#ff880",      L"#ggg",          L"#",           L"reddish",         L"", L"rgb(1, 2)", L"rgb(1, 2, 3, 4)",
                               L"rgb(1, , 3)", L"rgb(1-, 2, 3)", L"rgb(1, 2, 3", L"rgb(1.2.3, 2, 3)"};
   for (const wchar_t *text : refused)
   {
      bool valid = true;
      EXPECT_EQ(Color::parseCSS(text, &valid), Color()) << text;
      EXPECT_FALSE(valid) << text;
   }
   // The flag pointer may be left out, and a null text gives the default colour.
   EXPECT_EQ(Color::parseCSS(nullptr), Color());
}

TEST(Color, WritesHexAndFunctionalForms)
{
   Color color(0x0A, 0xBC, 0xFF);
   EXPECT_EQ(color.toCSS(true), L"#0abcff");
   EXPECT_EQ(color.toCSS(false), L"rgb(10, 188, 255)");
   EXPECT_EQ(Color::parseCSS(L"Navy").toCSS(true), L"#000080");
}
} // namespace
