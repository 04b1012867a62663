// Hash containers: integer and record keys, counted keys, ownership of map values, shared values,
// and the synchronised map's walk, search and use from several threads.
#include <gtest/gtest.h>
#include "ovhash.h"

#include <atomic>
#include <thread>
#include <vector>

TEST(HashSet, IntegralKeys)
{
   HashSet<uint32_t> set;
   EXPECT_TRUE(set.isEmpty());
   // The repeated 5 is stored once, so five puts give four elements. Zero is a key like any other.
   for (uint32_t id : {5u, 1u, 5u, 0u, 4000000000u})
      set.put(id);
   EXPECT_EQ(set.size(), 4);
   EXPECT_TRUE(set.contains(0));
   EXPECT_FALSE(set.contains(2));
   set.remove(1);
   // Removing a key that is not there does nothing.
   set.remove(77);
   std::vector<uint32_t> order;
   for (uint32_t id : set)
      order.push_back(id);
   // The walk follows the order of insertion, and removing 1 leaves the order of the others
   // unchanged.
   EXPECT_EQ(order, (std::vector<uint32_t>{5u, 0u, 4000000000u}));

   // Many keys: the table grows and nothing is lost.
   HashSet<int32_t> big;
   for (int32_t i = -5000; i < 5000; i++)
      big.put(i * 7);
   EXPECT_EQ(big.size(), 10000);
   for (int32_t i = -5000; i < 5000; i++)
      ASSERT_TRUE(big.contains(i * 7));
   // The stored keys are multiples of 7, so 1 cannot be among them.
   EXPECT_FALSE(big.contains(1));
   big.clear();
   EXPECT_EQ(big.size(), 0);
}

namespace
{
// The fields take 4 + 16 + 1 = 21 bytes, and alignment to 4 rounds the record up to 24. The three
// spare bytes are part of the key, so keys have to be built by MakeKey(), which zeroes them.
struct AddressKey
{
   int32_t zone;
   BYTE address[16];
   BYTE maskLength;
};

AddressKey MakeKey(int32_t zone, BYTE last, BYTE mask)
{
   AddressKey key;
   memset(&key, 0, sizeof(key)); // padding takes part in the comparison
   key.zone = zone;
   key.address[15] = last;
   key.maskLength = mask;
   return key;
}
} // namespace

TEST(HashSet, RecordKeysCompareAsBytes)
{
   HashSet<AddressKey> set;
   set.put(MakeKey(0, 1, 24));
   EXPECT_TRUE(set.contains(MakeKey(0, 1, 24)));
   EXPECT_FALSE(set.contains(MakeKey(0, 1, 32))); // another mask is another key
   EXPECT_FALSE(set.contains(MakeKey(1, 1, 24)));
   for (const AddressKey &key : set)
      EXPECT_EQ(key.address[15], 1);
}

TEST(CountingHashSet, KeyStaysWhileCounted)
{
   CountingHashSet<uint32_t> set;
   set.put(10);
   set.put(10);
   set.put(20);
   EXPECT_EQ(set.getCount(10), 2u);
   EXPECT_EQ(set.getCount(99), 0u);
   // 10 was put twice, so this lowers its count to 1 and the key stays. The second remove drops
   // it, and the third finds nothing and leaves only 20 in the set.
   set.remove(10);
   EXPECT_TRUE(set.contains(10));
   set.remove(10);
   EXPECT_FALSE(set.contains(10));
   set.remove(10);
   EXPECT_EQ(set.size(), 1);
   set.put(20);
   // 20 has a count of 2 here, and removeAll() drops the key regardless of it.
   set.removeAll(20);
   EXPECT_TRUE(set.isEmpty());
}

namespace
{
// Counts the living objects, so a test can tell a leak (too many) from a double deletion (too
// few). The counter is atomic because the concurrent test creates and destroys objects on two
// threads.
struct Tracked
{
   static std::atomic<int> s_alive;
   int value;
   explicit Tracked(int v) : value(v) { s_alive++; }
   ~Tracked() { s_alive--; }
};
std::atomic<int> Tracked::s_alive{0};
} // namespace

TEST(HashMap, OwnershipDecidesDeletion)
{
   {
      HashMap<uint32_t, Tracked> map(Ownership::True);
      map.set(1, new Tracked(10));
      map.set(2, new Tracked(20));
      map.set(1, new Tracked(11)); // replaced value deleted
      EXPECT_EQ(Tracked::s_alive, 2);
      EXPECT_EQ(map.get(1)->value, 11);
      EXPECT_EQ(map.get(3), nullptr);
      // unlink() hands the value to the caller, who must delete it, whereas remove() on an owning
      // map deletes it itself.
      Tracked *taken = map.unlink(2);
      EXPECT_FALSE(map.contains(2));
      delete taken;
      map.set(3, new Tracked(30));
      map.remove(3);
      EXPECT_EQ(Tracked::s_alive, 1);

      int sum = 0;
      for (auto pair : map)
         sum += static_cast<int>(*pair.key) + pair.value->value;
      // Only key 1 with value 11 is left, and 1 + 11 = 12.
      EXPECT_EQ(sum, 12);
   }
   EXPECT_EQ(Tracked::s_alive, 0);

   Tracked kept(1);
   {
      // Without the ownership argument the map never deletes its values. That is essential here,
      // as kept lives on the stack and is still in the map under key 8 when the map is destroyed.
      HashMap<uint64_t, Tracked> view;
      view.set(7, &kept);
      view.remove(7);
      view.set(8, &kept);
   }
   EXPECT_EQ(Tracked::s_alive, 1);
}

TEST(SharedHashMap, HoldsSharedReferences)
{
   auto first = std::make_shared<Tracked>(1);
   std::weak_ptr<Tracked> watch = first;
   {
      SharedHashMap<uint32_t, Tracked> map;
      map.set(1, first);
      // From here on the map holds the only reference, so the object staying alive shows that the
      // map shares ownership.
      first.reset();
      EXPECT_FALSE(watch.expired());
      std::shared_ptr<Tracked> held = map.getShared(1);
      map.set(1, std::make_shared<Tracked>(2)); // the caller's reference keeps the old one
      EXPECT_EQ(held->value, 1);
      EXPECT_EQ(map.get(1)->value, 2);
      EXPECT_EQ(map.getShared(5), nullptr);
      // The map let go of the first object when its entry was replaced, so this drops the last
      // reference and destroys it.
      held.reset();
      EXPECT_TRUE(watch.expired());
      for (auto pair : map)
         EXPECT_EQ(pair.value->value, 2);
   }
   EXPECT_EQ(Tracked::s_alive, 0);
}

TEST(SynchronizedSharedHashMap, WalkFindAndConcurrentUse)
{
   typedef BYTE TokenHash[32];
   SynchronizedSharedHashMap<uint32_t, Tracked> map;
   for (int i = 1; i <= 5; i++)
      map.set(i, std::make_shared<Tracked>(i * 10));

   int visited = 0;
   // STOP ends the walk at the third of five entries and is also what forEach() returns.
   EXPECT_EQ(map.forEach([&](const uint32_t &, Tracked *) {
      return (++visited == 3) ? EnumerationCallbackResult::STOP : EnumerationCallbackResult::CONTINUE;
   }),
             EnumerationCallbackResult::STOP);
   EXPECT_EQ(visited, 3);
   EXPECT_EQ(map.findElement([](const uint32_t &, Tracked *t) { return t->value == 40; })->value, 40);
   EXPECT_EQ(map.findElement([](const uint32_t &, Tracked *t) { return t->value == 41; }), nullptr);

   // Writers replace entries while readers keep what they took.
   std::thread writer([&] {
      // The writer only replaces keys 1 to 5, which all exist already. A reader therefore never
      // finds a key missing, and the size is still 5 at the end.
      for (int i = 0; i < 2000; i++)
         map.set(1 + i % 5, std::make_shared<Tracked>(i));
   });
   for (int i = 0; i < 2000; i++)
   {
      // The shared reference keeps the object alive while it is read, even if the writer replaces
      // the entry in the meantime.
      std::shared_ptr<Tracked> held = map.getShared(1 + i % 5);
      ASSERT_NE(held, nullptr);
      EXPECT_GE(held->value, 0);
   }
   // The thread uses the map by reference, and the size and the count of living objects are
   // settled only once it has ended.
   writer.join();
   EXPECT_EQ(map.size(), 5);
   map.clear();
   EXPECT_EQ(Tracked::s_alive, 0);

   SynchronizedSharedHashMap<TokenHash, Tracked> tokens; // array keys work as raw bytes
   TokenHash hash = {};
   hash[31] = 7;
   tokens.set(hash, std::make_shared<Tracked>(7));
   EXPECT_TRUE(tokens.contains(hash));
   // The first byte now differs while the last one still matches, so a comparison of only part of
   // the array would be noticed.
   hash[0] = 1;
   EXPECT_FALSE(tokens.contains(hash));
   // The changed hash is not in the map, so nothing is removed and the one entry remains.
   tokens.remove(hash);
   EXPECT_EQ(tokens.size(), 1);
}
