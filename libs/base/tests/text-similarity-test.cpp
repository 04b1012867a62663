// Text similarity as the ratio of the edit distance, with and without case.
#include <gtest/gtest.h>
#include "ovtext.h"

// Each pair is scored as 1 minus the edit distance divided by the longer length, so "kitten" and
// "sitting" with 3 edits over 7 characters give 4/7, and two empty texts give 1. The fuzzy matches
// then compare such a score with a threshold.
TEST(TextSimilarity, EditDistanceRatio)
{
   struct Case
   {
      const wchar_t *a, *b;
      bool ignoreCase;
      double expected;
   } cases[] = {
      {L"", L"", false, 1.0},
      {L"abc", L"", false, 0.0},
      {L"abc", L"abc", false, 1.0},
      {L"abc", L"abd", false, 2.0 / 3},
      {L"kitten", L"sitting", false, 1.0 - 3.0 / 7},
      {L"Router-01", L"router-01", false, 1.0 - 1.0 / 9},
      {L"Router-01", L"router-01", true, 1.0},
   };
   for (const auto &c : cases)
      EXPECT_NEAR(CalculateStringSimilarity(c.a, c.b, c.ignoreCase), c.expected, 1e-9) << c.a << L" / " << c.b;

   EXPECT_TRUE(FuzzyMatchStrings(L"abc", L"abd", 0.2));
   EXPECT_FALSE(FuzzyMatchStrings(L"abc", L"xyz", 0.2));
   // Without case one added character remains, 1 - 1/12 or about 0.92. With case the ten letters
   // differ too, which leaves 1/12.
   EXPECT_TRUE(FuzzyMatchStringsIgnoreCase(L"CORE-SWITCH", L"core-switch1", 0.8));
   EXPECT_FALSE(FuzzyMatchStrings(L"CORE-SWITCH", L"core-switch1", 0.8));
   // A null text counts as empty here.
   EXPECT_TRUE(FuzzyMatchStrings(nullptr, L"", 1.0));
}
