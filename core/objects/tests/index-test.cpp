// The ordered index: replaced values destroyed once, both copies sorted, unsigned keys, lookups
// outside the range, start-up mode, early stops of enumeration and the object lists.
#include <ovcore-objects-index.h>

#include "netobj-test-object.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Counts destructions, so that a value dropped twice or never shows.
struct Counted
{
   int value;
   // The counter belongs to the test and must outlive the index that owns the values, so the tests
   // declare it first.
   int *destroyed;
   Counted(int v, int *counter) : value(v), destroyed(counter) {}
   ~Counted() { (*destroyed)++; }
};

// The keys are copied into a vector so that they can be compared with an expected list in one
// step.
std::vector<uint64_t> KeysOf(AbstractIndexBase &index)
{
   IntegerArray<uint64_t> keys = index.keys();
   std::vector<uint64_t> result;
   for (int i = 0; i < keys.size(); i++)
      result.push_back(keys.get(i));
   return result;
}

std::shared_ptr<NetObj> MakeObject(uint32_t id)
{
   return std::make_shared<TestObject>(id, L"object");
}
} // namespace

TEST(ObjectIndexTest, PutReplacesAndDestroysTheOldValueOnce)
{
   int destroyed = 0;
   // By default the index owns its values and deletes them, which is why the test passes new
   // objects and frees none of them itself.
   AbstractIndex<Counted> index;
   EXPECT_FALSE(index.put(7, new Counted(1, &destroyed)));
   EXPECT_TRUE(index.put(7, new Counted(2, &destroyed)));
   EXPECT_EQ(1, destroyed);
   EXPECT_EQ(2, index.get(7)->value);
   EXPECT_EQ(1u, index.size());
   index.remove(7);
   EXPECT_EQ(2, destroyed);
   EXPECT_EQ(nullptr, index.get(7));
}

TEST(ObjectIndexTest, BothCopiesStaySortedAfterOutOfOrderInserts)
{
   // Without ownership the index leaves the values alone. That is needed here because all keys
   // point to the same local variable.
   AbstractIndex<int> index(Ownership::False);
   int value = 0;
   for (uint64_t key : {5, 3, 9})
      index.put(key, &value);
   EXPECT_EQ((std::vector<uint64_t>{3, 5, 9}), KeysOf(index));
   // Each write swaps the copies, so the next read sees the other one.
   index.put(1, &value);
   EXPECT_EQ((std::vector<uint64_t>{1, 3, 5, 9}), KeysOf(index));
   // Key 20 is above the highest key and goes to the end, while key 1 had to be put in front of
   // the others. Both ways of inserting must reach both copies.
   index.put(20, &value);
   EXPECT_EQ((std::vector<uint64_t>{1, 3, 5, 9, 20}), KeysOf(index));
   for (uint64_t key : {1, 3, 5, 9, 20})
      EXPECT_EQ(&value, index.get(key)) << key;
}

TEST(ObjectIndexTest, LookupsOutsideTheKeyRangeFindNothing)
{
   AbstractIndex<int> index(Ownership::False);
   EXPECT_EQ(nullptr, index.get(1));
   int value = 0;
   for (uint64_t key : {10, 20, 30, 40})
      index.put(key, &value);
   // 0 and 9 lie below the range and 41 above it, while 15 and 35 fall into gaps between stored
   // keys, where the search has to run and come back empty.
   for (uint64_t key : {0, 9, 15, 35, 41})
      EXPECT_EQ(nullptr, index.get(key)) << key;
}

TEST(ObjectIndexTest, RemovingTheHighestKeyKeepsLookupsWorking)
{
   AbstractIndex<int> index(Ownership::False);
   int a = 1, b = 2;
   index.put(1, &a);
   index.put(2, &b);
   index.remove(2);
   // A stale maxKey would let key 2 pass the range check on one copy.
   EXPECT_EQ(nullptr, index.get(2));
   index.put(2, &b);
   EXPECT_EQ(&b, index.get(2));
   index.remove(1);
   index.remove(2);
   EXPECT_EQ(0u, index.size());
   index.put(1, &a); // appended after the index was emptied
   EXPECT_EQ(&a, index.get(1));
   index.remove(99);
   EXPECT_EQ(1u, index.size());
}

TEST(ObjectIndexTest, KeysCompareUnsigned)
{
   AbstractIndex<int> index(Ownership::False);
   int value = 0;
   // With the top bit set this key would be negative as a signed number and sort before 1. It is
   // put first, so the order is not right by chance.
   uint64_t high = UINT64_C(1) << 63;
   index.put(high, &value);
   index.put(1, &value);
   EXPECT_EQ((std::vector<uint64_t>{1, high}), KeysOf(index));
   EXPECT_EQ(&value, index.get(high));
}

TEST(ObjectIndexTest, StartupModeSortsOnDemandAndRefusesDuplicates)
{
   int destroyed = 0;
   AbstractIndex<Counted> index;
   index.setStartupMode(true);
   for (int key : {7, 2, 4})
      EXPECT_FALSE(index.put(key, new Counted(key, &destroyed)));
   // The keys came in as 7, 2, 4, so the lookup cannot rely on their order of arrival.
   EXPECT_EQ(4, index.get(4)->value);

   Counted *duplicate = new Counted(99, &destroyed);
   // In start-up mode true means that the key was refused, whereas in normal mode it means that
   // the old value was replaced. A caller has to know the mode to know who owns the value
   // afterwards.
   EXPECT_TRUE(index.put(2, duplicate));
   EXPECT_EQ(2, index.get(2)->value);
   delete duplicate; // refused values stay the caller's
   EXPECT_EQ(1, destroyed);

   index.setStartupMode(false);
   // Leaving start-up mode must bring both copies into order. This reads one of them, and the put
   // below brings up the other.
   EXPECT_EQ((std::vector<uint64_t>{2, 4, 7}), KeysOf(index));
   index.put(8, new Counted(8, &destroyed)); // swaps to the other copy
   EXPECT_EQ((std::vector<uint64_t>{2, 4, 7, 8}), KeysOf(index));
   EXPECT_EQ(7, index.get(7)->value);
}

TEST(ObjectIndexTest, StartupModeRemoveAllowsTheKeyAgain)
{
   int destroyed = 0;
   AbstractIndex<Counted> index;
   index.setStartupMode(true);
   index.put(5, new Counted(5, &destroyed));
   index.put(3, new Counted(3, &destroyed));
   index.remove(5);
   EXPECT_EQ(1, destroyed);
   // False shows that the removal left no trace of key 5, which would otherwise have made this a
   // refused duplicate.
   EXPECT_FALSE(index.put(5, new Counted(50, &destroyed)));
   index.setStartupMode(false);
   EXPECT_EQ(50, index.get(5)->value);
}

TEST(ObjectIndexTest, ForEachStopsWhenTheCallbackSaysSo)
{
   AbstractIndex<int> index(Ownership::False);
   int values[5] = {0, 1, 2, 3, 4};
   for (int i = 0; i < 5; i++)
      index.put(i, &values[i]);
   int seen = 0;
   // The third call returns STOP, so the values 3 and 4 are not visited and the counter stays at
   // 3.
   index.forEach([&seen](int *) { return (++seen == 3) ? EnumerationCallbackResult::STOP : EnumerationCallbackResult::CONTINUE; });
   EXPECT_EQ(3, seen);

   // Both 3 and 4 satisfy the condition; find returns the one with the lower key.
   EXPECT_EQ(&values[3], index.find([](int *v) { return *v > 2; }));
   ObjectArray<int> even;
   index.findAll(&even, [](int *v) { return *v % 2 == 0; });
   ASSERT_EQ(3, even.size());
   EXPECT_EQ(4, *even.get(2));
}

TEST(ObjectIndexTest, SharedPointerIndexHoldsOneReferencePerEntry)
{
   auto first = MakeObject(1), second = MakeObject(1);
   {
      ObjectIndex index;
      EXPECT_FALSE(index.put(1, first));
      // One reference is the local one and one the index's. The index keeps two copies of its
      // list, but an entry counts as a single reference.
      EXPECT_EQ(2, first.use_count());
      EXPECT_TRUE(index.put(1, second));
      EXPECT_EQ(1, first.use_count());
      EXPECT_EQ(second, index.get(1));
      EXPECT_EQ(nullptr, index.get(2));

      index.setStartupMode(true);
      EXPECT_TRUE(index.put(1, first)); // refused: nothing of it is kept
      EXPECT_EQ(1, first.use_count());
      index.setStartupMode(false);
   }
   // The index went out of scope above and released the object it still held.
   EXPECT_EQ(1, second.use_count());
}

TEST(ObjectIndexTest, GetObjectsCopiesTheAcceptedObjectsInKeyOrder)
{
   ObjectIndex index;
   for (uint32_t id : {30, 10, 20})
      index.put(id, MakeObject(id));
   auto all = index.getObjects();
   ASSERT_EQ(3, all->size());
   EXPECT_EQ(10u, all->get(0)->getId());
   EXPECT_EQ(30u, all->get(2)->getId());
   EXPECT_EQ(3, all->getShared(0).use_count()); // index, array, this copy

   // With the bound at 15 the object 10 is left out, and 20 and 30 keep their key order.
   auto some = index.getObjects([](NetObj *object) { return object->getId() > 15; });
   ASSERT_EQ(2, some->size());
   EXPECT_EQ(20u, some->get(0)->getId());

   std::shared_ptr<NetObj> found = index.find([](NetObj *object) { return object->getId() == 20; });
   ASSERT_NE(nullptr, found);
   index.clear();
   EXPECT_EQ(0u, index.size());
   EXPECT_EQ(20u, found->getId()); // still ours after the index dropped it
}
