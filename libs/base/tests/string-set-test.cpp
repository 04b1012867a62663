// String sets: unique members in order, bulk additions and copies.
#include <gtest/gtest.h>
#include "ovstrset.h"

TEST(StringSet, MembersAreUniqueAndOrdered)
{
   StringSet set;
   EXPECT_TRUE(set.isEmpty());
   EXPECT_STREQ(set.join(L",").cstr(), L"");
   set.add(L"b");
   set.add(L"a");
   set.add(L"b");
   set.add(nullptr);
   set.add(L"");
   set.addPreallocated(MemCopyStringW(L"a")); // already present: freed
   set.addPreallocated(MemCopyStringW(L"c"));
   // The members are b, a, the empty text and c; null is ignored, and the repeated b and a add
   // nothing.
   EXPECT_EQ(set.size(), 4);
   EXPECT_TRUE(set.contains(L""));
   EXPECT_FALSE(set.contains(L"A"));
   EXPECT_FALSE(set.contains(nullptr));
   EXPECT_STREQ(set.join(L"|").cstr(), L"b|a||c");

   set.remove(L"a");
   set.remove(L"missing");
   EXPECT_STREQ(set.join(L"|").cstr(), L"b||c");
   set.clear();
   EXPECT_EQ(set.size(), 0);
}

TEST(StringSet, BulkAdditionAndCopies)
{
   StringSet set;
   set.splitAndAdd(L"x,y,x,,z", L",");
   // The second x is dropped, while the empty piece between the two commas becomes a member like
   // any other.
   EXPECT_STREQ(set.join(L",").cstr(), L"x,y,,z");
   set.splitAndAdd(L"", L",");
   EXPECT_EQ(set.size(), 4);

   StringList list;
   list.add(L"z");
   list.add(L"w");
   set.addAll(list);
   // Adding a set to itself must neither repeat nor lose members; from the list above only w was
   // new.
   set.addAll(set);
   EXPECT_STREQ(set.join(L",").cstr(), L"x,y,,z,w");

   StringSet copy(set);
   set.remove(L"x");
   EXPECT_TRUE(copy.contains(L"x"));
   StringSet other;
   other.add(L"q");
   other.addAll(copy);
   // The copy still has x, which was removed only from the source, so its five members join q.
   EXPECT_EQ(other.size(), 6);

   int count = 0;
   for (const wchar_t *member : other)
   {
      EXPECT_TRUE(member != nullptr);
      count++;
   }
   EXPECT_EQ(count, 6);

   StringSet moved(std::move(other));
   // The source is left empty by the move, and all six members are now in the new set.
   EXPECT_TRUE(other.isEmpty());
   EXPECT_EQ(moved.size(), 6);
}
