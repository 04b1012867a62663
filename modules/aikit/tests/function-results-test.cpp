// The result forms every handler shares: the refusal form, and texts cut to
// a byte count, which end between characters whatever the width of the
// character at the cut, so the JSON writer still takes them.
#include "aikit.h"

#include <gtest/gtest.h>
#include <jansson.h>

#include <string>

namespace
{
TEST(FunctionResultsTest, RefusalsStartWithError)
{
   EXPECT_EQ(Refusal(AI_ACCESS_DENIED), "Error: Access denied");
   EXPECT_EQ(Refusal(AI_OBJECT_NOT_FOUND), "Error: Object not found");
}

TEST(FunctionResultsTest, CutsEndBetweenCharacters)
{
   const std::string two = "\xC3\xA4";          // U+00E4
   const std::string three = "\xE2\x82\xAC";    // U+20AC
   const std::string four = "\xF0\x9F\x98\x80"; // U+1F600
   const struct
   {
      const char *what;
      std::string text;
      size_t limit;
      std::string expected;
   } cases[] = {
       {"ASCII longer than the limit", "abcdef", 4, "abcd"},
       {"ASCII of the limit", "abcd", 4, "abcd"},
       {"shorter than the limit", "ab" + four, 10, "ab" + four},
       {"two-byte character across the cut", "abc" + two, 4, "abc"},
       {"two-byte character ending at the cut", "ab" + two + "x", 4, "ab" + two},
       {"three-byte character, one byte in", "abc" + three, 4, "abc"},
       {"three-byte character, two bytes in", "ab" + three, 4, "ab"},
       {"three-byte character ending at the cut", "a" + three + "x", 4, "a" + three},
       {"four-byte character, one byte in", "abc" + four, 4, "abc"},
       {"four-byte character, three bytes in", "a" + four, 4, "a"},
       {"four-byte character ending at the cut", four + "x", 4, four},
       {"a character at the start", four, 2, ""},
       {"limit 0", "abc", 0, ""},
   };
   for (const auto &c : cases)
   {
      std::string text = c.text;
      CutUTF8(&text, c.limit);
      EXPECT_EQ(text, c.expected) << c.what;
      EXPECT_EQ(UTF8CutLength(c.text.data(), c.text.size(), c.limit), c.expected.size()) << c.what;
      json_t *value = json_stringn(text.data(), text.size());
      EXPECT_NE(value, nullptr) << c.what;
      json_decref(value);
   }
}
} // namespace
