// CSS colour texts in and out: every accepted form, the texts refused, and
// the two output forms.
#include <ovcolor.h>

#include <gtest/gtest.h>

namespace
{
TEST(Color, ParsesCSSTexts)
{
   struct Case
   {
      const wchar_t *text;
      bool valid;
      Color color;
   } cases[] = {
      {L"#f80", true, Color(0xFF, 0x88, 0x00)},
      {L"#FF8800", true, Color(0xFF, 0x88, 0x00)},
      {L"  #1a2B3c ", true, Color(0x1A, 0x2B, 0x3C)},
      {L"red", true, Color(255, 0, 0)},
      {L"RebeccaPurple", true, Color(0x66, 0x33, 0x99)},
      {L"aliceblue", true, Color(0xF0, 0xF8, 0xFF)},
      {L"yellowgreen", true, Color(0x9A, 0xCD, 0x32)},
      {L"rgb(51, 102, 153)", true, Color(51, 102, 153)},
      {L"RGB(51,102,153)", true, Color(51, 102, 153)},
      {L"rgb(51 102 153)", true, Color(51, 102, 153)},
      {L"rgb(100%, 50%, 0%)", true, Color(255, 128, 0)},
      {L"rgb(300, 0, 0)", true, Color(255, 0, 0)},
      {L"#ff880", false},
      {L"#ggg", false},
      {L"#", false},
      {L"reddish", false},
      {L"", false},
      {L"rgb(1, 2)", false},
      {L"rgb(1, 2, 3, 4)", false},
      {L"rgb(1, , 3)", false},
      {L"rgb(-1, 2, 3)", true, Color(0, 2, 3)},
      {L"rgb(1-, 2, 3)", false},
      {L"rgb(1, 2, 3", false},
      {L"rgb(1.2.3, 2, 3)", false},
   };
   for (const Case &c : cases)
   {
      bool valid = !c.valid;
      Color parsed = Color::parseCSS(c.text, &valid);
      EXPECT_EQ(valid, c.valid) << c.text;
      EXPECT_EQ(parsed, c.valid ? c.color : Color()) << c.text;
   }
   EXPECT_EQ(Color::parseCSS(nullptr), Color());
}

TEST(Color, WritesHexAndFunctionalForms)
{
   Color color(0x0A, 0xBC, 0xFF);
   EXPECT_EQ(color.toCSS(true), L"#0abcff");
   EXPECT_EQ(color.toCSS(false), L"rgb(10, 188, 255)");
   EXPECT_EQ(Color::parseCSS(L"Navy").toCSS(true), L"#000080");
}
}  // namespace
