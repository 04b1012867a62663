// Attribute path texts and the request segments made of them.
#include <eipclient.h>

#include <gtest/gtest.h>

#include <vector>

// Checks the two halves of attribute addressing: CIP_ParseSymbolicPathW turns text into three
// numbers, and CIP_EncodeAttributePath turns three numbers into path bytes. Both tests walk a
// table and print the failing input. Class and attribute stop at 65535 and instance at 4294967295,
// in decimal or 0x form, with no blanks or signs.
TEST(CipPath, ParsesThreeNumbersAndRefusesAnythingElse)
{
   struct Case
   {
      const wchar_t *text;
      bool parses;
      uint32_t classId, instance, attribute;
   } cases[] = {
       {L"1.1.7", true, 1, 1, 7},      {L"0xF5.1.0x0A", true, 0xF5, 1, 10}, {L"65535.4294967295.65535", true, 0xFFFF, 0xFFFFFFFF, 0xFFFF},
       {L"65536.1.1", false, 0, 0, 0}, {L"1.4294967296.1", false, 0, 0, 0}, {L"1.1.65536", false, 0, 0, 0},
       {L"1.1", false, 0, 0, 0},       {L"1.1.7.", false, 0, 0, 0},         {L"1.1.7 ", false, 0, 0, 0},
       {L" 1.1.7", false, 0, 0, 0},    {L"-1.1.7", false, 0, 0, 0},         {L"1.+1.7", false, 0, 0, 0},
       {L"0x.1.7", false, 0, 0, 0},    {L"1..7", false, 0, 0, 0},           {L"a.b.c", false, 0, 0, 0},
       {L"", false, 0, 0, 0},
   };
   for (const Case &c : cases)
   {
      // 99 marks an output as untouched. For "1.1.65536" the class is valid and only the last
      // number fails, yet classId must still be 99, so nothing may be stored there before the
      // whole text is accepted.
      uint32_t classId = 99, instance = 99, attribute = 99;
      ASSERT_EQ(CIP_ParseSymbolicPathW(c.text, &classId, &instance, &attribute), c.parses) << c.text;
      if (c.parses)
      {
         EXPECT_EQ(classId, c.classId) << c.text;
         EXPECT_EQ(instance, c.instance) << c.text;
         EXPECT_EQ(attribute, c.attribute) << c.text;
      }
      else
         EXPECT_EQ(classId, 99u) << c.text;
   }
}

TEST(CipPath, EncodesEachNumberInTheNarrowestSegment)
{
   // A number above 0xFF takes a wider segment: type, a zero pad byte, then the value with its low
   // byte first. Class 0x1234 becomes 21 00 34 12, while class 1 is just 20 01.
   struct Case
   {
      uint32_t classId, instance, attribute;
      std::vector<uint8_t> bytes;
   } cases[] = {
       {1, 1, 7, {0x20, 0x01, 0x24, 0x01, 0x30, 0x07}},
       {0x1234, 0x100, 0x300, {0x21, 0x00, 0x34, 0x12, 0x25, 0x00, 0x00, 0x01, 0x31, 0x00, 0x00, 0x03}},
       {0xF5, 0x12345678, 5, {0x20, 0xF5, 0x26, 0x00, 0x78, 0x56, 0x34, 0x12, 0x30, 0x05}},
   };
   for (const Case &c : cases)
   {
      CIP_EPATH path;
      CIP_EncodeAttributePath(c.classId, c.instance, c.attribute, &path);
      EXPECT_EQ(std::vector<uint8_t>(path.value, path.value + path.size), c.bytes) << c.classId;
   }
}
