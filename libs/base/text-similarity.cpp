// Similarity of texts by edit distance, and fuzzy matches above a threshold.
#include "ovtext.h"

#include <algorithm>
#include <cwctype>
#include <vector>

namespace
{
// Levenshtein distance with two rows of the classic table.
size_t EditDistance(const wchar_t *a, size_t lengthA, const wchar_t *b, size_t lengthB, bool ignoreCase)
{
   // previous[j] is the distance between the first i - 1 characters of a and the first j of b. It
   // starts as j, the insertions needed from an empty text.
   std::vector<size_t> previous(lengthB + 1), current(lengthB + 1);
   for (size_t j = 0; j <= lengthB; j++)
      previous[j] = j;
   for (size_t i = 1; i <= lengthA; i++)
   {
      current[0] = i;
      for (size_t j = 1; j <= lengthB; j++)
      {
         bool same = ignoreCase ? (towupper(a[i - 1]) == towupper(b[j - 1])) : (a[i - 1] == b[j - 1]);
         // The cheapest of deleting from a, inserting from b, and replacing, which is free when
         // the characters are equal.
         current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (same ? 0 : 1)});
      }
      std::swap(previous, current);
   }
   // The swap has moved the last finished row into previous; for an empty a it is still the
   // starting row, giving lengthB.
   return previous[lengthB];
}
} // namespace

size_t CalculateLevenshteinDistance(const wchar_t *a, const wchar_t *b, bool ignoreCase)
{
   const wchar_t *x = (a != nullptr) ? a : L"";
   const wchar_t *y = (b != nullptr) ? b : L"";
   return EditDistance(x, wcslen(x), y, wcslen(y), ignoreCase);
}

double CalculateStringSimilarity(const wchar_t *a, const wchar_t *b, bool ignoreCase)
{
   const wchar_t *x = (a != nullptr) ? a : L"";
   const wchar_t *y = (b != nullptr) ? b : L"";
   size_t lengthX = wcslen(x), lengthY = wcslen(y);
   size_t longer = std::max(lengthX, lengthY);
   // Two empty texts count as equal, which also avoids dividing by zero.
   if (longer == 0)
      return 1.0;
   // "kitten" and "sitting" are 3 edits apart and the longer has 7 characters: 1 - 3/7, about
   // 0.57.
   return 1.0 - static_cast<double>(EditDistance(x, lengthX, y, lengthY, ignoreCase)) / static_cast<double>(longer);
}

bool FuzzyMatchStrings(const wchar_t *a, const wchar_t *b, double threshold)
{
   return CalculateStringSimilarity(a, b, false) >= threshold;
}

bool FuzzyMatchStringsIgnoreCase(const wchar_t *a, const wchar_t *b, double threshold)
{
   return CalculateStringSimilarity(a, b, true) >= threshold;
}
