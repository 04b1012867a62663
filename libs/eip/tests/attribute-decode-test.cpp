// Attribute values as text, by the identity object's types or by size.
#include <eipclient.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Runs CIP_DecodeAttribute over a table of raw values and compares the text left in the buffer.
// The class decides the form: bytes 20, 11 give 20.11 for class 1 attribute 4, but 2836 (0x0B14,
// little-endian) under class 0xF5.
TEST(CipAttributeDecode, GivesTheTextOfEachKindOfValue)
{
   struct Case
   {
      uint32_t classId, attribute;
      std::vector<uint8_t> data;
      // Counted in characters including the terminator: size 5 leaves four of the six hex digits,
      // ABCD.
      size_t bufferSize;
      const wchar_t *text;
   } cases[] = {
       {1, 1, {0x01, 0x00}, 64, L"1"},
       {1, 4, {20, 11}, 64, L"20.11"},
       {1, 6, {0x42, 0xEE, 0xFF, 0xC0}, 64, L"3237998146"},
       {1, 7, {5, 'P', 'L', 'C', '-', 0xE9}, 64, L"PLC-\u00E9"},
       {1, 7, {9, 'P', 'L', 'C', 'S'}, 64, L"09504C4353"}, // the length runs past the data
       {1, 7, {0}, 64, L""},
       {1, 7, {5, 'P', 'L', 'C', '-', '5'}, 4, L"PLC"},
       {0xF5, 4, {20, 11}, 64, L"2836"},
       {4, 3, {0xFF}, 64, L"255"},
       {4, 3, {1, 0, 0, 0, 0, 0, 0, 0x80}, 64, L"9223372036854775809"},
       {4, 3, {1, 2, 3}, 64, L"010203"},
       {4, 3, {0xAB, 0xCD, 0xEF}, 5, L"ABCD"},
       {4, 3, {}, 64, L""},
   };
   for (const Case &c : cases)
   {
      wchar_t buffer[64];
      CIP_DecodeAttribute(c.data.data(), c.data.size(), c.classId, c.attribute, buffer, c.bufferSize);
      EXPECT_EQ(std::wstring(buffer), c.text) << c.classId << "." << c.attribute << " " << c.data.size();
   }
}
