// String lists and arrays: splitting, joining and searching, ownership of array elements, and
// indexes out of range.
#include <gtest/gtest.h>
#include "ovarray.h"
#include "ovstrlist.h"

TEST(StringList, SplitJoinAndSearch)
{
   struct Case
   {
      const wchar_t *text, *sep;
      bool trim;
      int count;
      const wchar_t *joined;
   } cases[] = {
      { L"a,b,,c", L",", false, 4, L"a|b||c" },
      { L" a , b ", L",", true, 2, L"a|b" },
      { L"", L",", false, 0, L"" },
      { L"one", L"::", false, 1, L"one" },
      { L"x::y::", L"::", false, 3, L"x|y|" },
   };
   for (const auto &c : cases)
   {
      // Empty pieces between or after separators count: \"x::y::\" gives x, y and an empty third
      // value. An empty text gives no values at all, not one empty value.
      StringList list = String(c.text).split(c.sep, c.trim);
      EXPECT_EQ(list.size(), c.count) << c.text;
      EXPECT_STREQ(list.join(L"|").cstr(), c.joined) << c.text;
   }

   StringList list(L"Beta,alpha,Gamma", L",");
   EXPECT_EQ(list.indexOf(L"alpha"), 1);
   EXPECT_EQ(list.indexOf(L"ALPHA"), -1);
   EXPECT_EQ(list.indexOfIgnoreCase(L"ALPHA"), 1);
   // The sort ignores case; by character code the capital B and G would come before the small a.
   list.sort();
   EXPECT_STREQ(list.join(L",").cstr(), L"alpha,Beta,Gamma");
   list.remove(0);
   list.insert(0, L"first");
   EXPECT_STREQ(list.get(0), L"first");
   EXPECT_EQ(list.get(99), nullptr);
}

namespace
{
struct Tracked
{
   static int s_alive;
   Tracked() { s_alive++; }
   ~Tracked() { s_alive--; }
};
int Tracked::s_alive = 0;
} // namespace

TEST(ObjectArray, OwnershipDecidesDeletion)
{
   {
      ObjectArray<Tracked> owner(0, 16, Ownership::True);
      owner.add(new Tracked);
      owner.add(new Tracked);
      // unlink() hands the object back undeleted and the second one moves to index 0, so the
      // remove(0) that follows deletes that one and only kept stays alive.
      Tracked *kept = owner.unlink(0);
      owner.remove(0);
      EXPECT_EQ(Tracked::s_alive, 1);
      delete kept;
      // Leaves one element in the array, so that its destructor has something to delete.
      owner.add(new Tracked);
   }
   EXPECT_EQ(Tracked::s_alive, 0);

   Tracked t;
   {
      // An array built without arguments does not own its elements: clear() must not delete t,
      // which lives on the stack.
      ObjectArray<Tracked> borrower;
      borrower.add(&t);
      borrower.clear();
   }
   EXPECT_EQ(Tracked::s_alive, 1);
}

TEST(Arrays, OutOfRangeIsHarmless)
{
   IntegerArray<uint32_t> ints;
   ints.add(5);
   EXPECT_EQ(ints.get(3), 0u);
   ints.remove(-1);
   // Writing past the end neither stores the value nor grows the array, so the size stays 1.
   ints.set(7, 1);
   EXPECT_EQ(ints.size(), 1);

   struct Rec
   {
      int a;
      char b[4];
   };
   StructArray<Rec> recs;
   Rec *r = recs.addPlaceholder();
   EXPECT_EQ(r->a, 0);
   EXPECT_EQ(recs.get(1), nullptr);
}
