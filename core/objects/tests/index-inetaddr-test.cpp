// The address indexes: addresses that name no host are ignored, a known one's object is replaced,
// removals inside long probe runs keep the rest findable and in put order; the multi-index's lists.
#include <ovcore-objects-inetaddr-index.h>
#include <ovcore-objects-inetaddr-multi-index.h>

#include "netobj-test-object.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
std::shared_ptr<NetObj> MakeObject(uint32_t id)
{
   return std::make_shared<TestObject>(id, L"object");
}

InetAddress Address(const char *text)
{
   return InetAddress::parse(text);
}
} // namespace

TEST(InetAddressIndexTest, AddressesThatNameNoHostAreIgnored)
{
   InetAddressIndex index;
   auto object = MakeObject(1);
   // The loop walks the loopback, unspecified, multicast, broadcast and link-local ranges of both
   // families. For each one, put reports no replacement, get finds nothing, and remove of an entry
   // that was not stored has to pass without effect.
   for (const char *text : {"127.0.0.1", "0.0.0.0", "224.0.0.5", "255.255.255.255", "169.254.10.1", "::", "::1", "ff02::1", "fe80::1"})
   {
      EXPECT_FALSE(index.put(Address(text), object)) << text;
      EXPECT_EQ(nullptr, index.get(Address(text))) << text;
      index.remove(Address(text));
   }
   EXPECT_FALSE(index.put(InetAddress(), object));
   EXPECT_EQ(nullptr, index.get(InetAddress()));
   EXPECT_EQ(0, index.size());
   // A count of 1 means the local pointer is the sole owner, so none of the refused puts kept a
   // reference.
   EXPECT_EQ(1, object.use_count());
}

TEST(InetAddressIndexTest, PutOfAKnownAddressReplacesTheObject)
{
   InetAddressIndex index;
   auto first = MakeObject(1), second = MakeObject(2);
   // The result of put tells replacement from insertion: false for an address the index did not
   // hold, true when an entry was there and its object was exchanged.
   EXPECT_FALSE(index.put(Address("10.0.0.1"), first));
   EXPECT_TRUE(index.put(Address("10.0.0.1"), second));
   EXPECT_EQ(second, index.get(Address("10.0.0.1")));
   // Back to 1 because the replaced entry let go of its reference; an index that kept the old
   // object would show 2 here.
   EXPECT_EQ(1, first.use_count());
   EXPECT_FALSE(index.put(Address("2001:db8::1"), first));
   EXPECT_EQ(first, index.get(Address("2001:db8::1")));
   EXPECT_EQ(nullptr, index.get(Address("10.0.0.2")));
}

TEST(InetAddressIndexTest, ListPutReportsWhetherAnyAddressWasKnown)
{
   InetAddressIndex index;
   auto object = MakeObject(1);
   index.put(Address("10.0.0.1"), MakeObject(9));
   InetAddressList list;
   list.add(Address("10.0.0.1"));
   list.add(Address("10.0.0.2"));
   EXPECT_TRUE(index.put(&list, object));
   EXPECT_EQ(object, index.get(Address("10.0.0.1")));
   EXPECT_EQ(object, index.get(Address("10.0.0.2")));
   EXPECT_EQ(2, index.size());
}

TEST(InetAddressIndexTest, EnumerationKeepsFirstInsertionOrder)
{
   InetAddressIndex index;
   for (const char *text : {"10.0.0.3", "10.0.0.1", "10.0.0.2"})
      index.put(Address(text), MakeObject(1));
   index.put(Address("10.0.0.3"), MakeObject(2)); // keeps its place
   index.remove(Address("192.168.1.1"));

   std::vector<String> seen;
   // The callback has no captures, so it can be passed as a plain function pointer; the vector
   // travels through the context argument instead.
   index.forEach([](const InetAddress &address, NetObj *, void *context)
                 { static_cast<std::vector<String> *>(context)->push_back(address.toString()); },
                 &seen);
   ASSERT_EQ(3u, seen.size());
   EXPECT_STREQ(L"10.0.0.3", seen[0]);
   EXPECT_STREQ(L"10.0.0.2", seen[2]);

   auto objects = index.getObjects();
   ASSERT_EQ(3, objects->size());
   EXPECT_EQ(2u, objects->get(0)->getId());
   auto filtered = index.getObjects([](NetObj *object, void *) { return object->getId() == 1; }, nullptr);
   EXPECT_EQ(2, filtered->size());
   EXPECT_EQ(2u, index.find([](NetObj *object, void *) { return object->getId() == 2; }, nullptr)->getId());
   index.remove(Address("10.0.0.3"));
   EXPECT_EQ(nullptr, index.get(Address("10.0.0.3")));
   EXPECT_EQ(2, index.size());
}

// Removals in the middle of long probe runs, while the table grows, must
// leave every other address findable and the enumeration in put order.
TEST(InetAddressIndexTest, RemovalsKeepEveryOtherAddressAndTheOrder)
{
   InetAddressIndex index;
   std::vector<std::shared_ptr<NetObj>> objects;
   std::vector<InetAddress> present;
   // The fixed seed makes every run draw the same addresses, so a failure can be repeated.
   uint64_t state = 42;
   for (uint32_t round = 0; round < 6000; round++)
   {
      state = state * 6364136223846793005ULL + 1442695040888963407ULL;
      // The high bits are used because the low bits of such a generator repeat in short cycles.
      // The values run from 0x0A000001 to 0x0A000FA0, 4000 addresses over 6000 rounds, so many are
      // drawn again and can be removed.
      InetAddress address(0x0A000000 + static_cast<uint32_t>((state >> 33) % 4000) + 1);
      // The vector is the plain model the index is compared with. Erasing keeps the order of the
      // rest and a returning address goes to the end, which is the order the index must show as
      // well.
      auto known = std::find_if(present.begin(), present.end(), [&](const InetAddress &a) { return a.equals(address); });
      // A known address drawn in a round divisible by 3 falls through both branches and stays, so
      // the index grows in spite of the removals.
      if ((known != present.end()) && (round % 3 != 0))
      {
         index.remove(address);
         present.erase(known);
      }
      else if (known == present.end())
      {
         objects.push_back(MakeObject(round + 1));
         index.put(address, objects.back());
         present.push_back(address);
      }
   }
   ASSERT_EQ(index.size(), static_cast<int>(present.size()));
   for (const InetAddress &address : present)
      EXPECT_NE(index.get(address), nullptr) << address.toString().cstr();
   std::vector<InetAddress> enumerated;
   index.forEach([](const InetAddress &address, NetObj *, void *context) { static_cast<std::vector<InetAddress> *>(context)->push_back(address); },
                 &enumerated);
   ASSERT_EQ(enumerated.size(), present.size());
   for (size_t i = 0; i < present.size(); i++)
      EXPECT_TRUE(enumerated[i].equals(present[i])) << i;
}

TEST(InetAddressMultiIndexTest, AnAddressListsEveryHolderOnceInAscendingOrder)
{
   InetAddressMultiIndex index;
   InetAddressList shared;
   shared.add(Address("10.1.0.1"));
   shared.add(Address("2001:db8::1"));
   // Identifier 10 comes twice and the others out of order, so the result {10, 20, 30} shows both
   // sorting and the dropping of duplicates.
   for (uint32_t id : {30u, 10u, 20u, 10u})
      index.add(shared, id);
   index.add(Address("127.0.0.1"), 40);
   index.add(Address("fe80::1"), 40);

   EXPECT_EQ(index.get(Address("10.1.0.1")), (std::vector<uint32_t>{10, 20, 30}));
   EXPECT_EQ(index.get(Address("2001:db8::1")), (std::vector<uint32_t>{10, 20, 30}));
   EXPECT_TRUE(index.get(Address("127.0.0.1")).empty());
   EXPECT_TRUE(index.get(Address("fe80::1")).empty());
   EXPECT_TRUE(index.get(Address("10.1.0.2")).empty());

   index.remove(Address("10.1.0.1"), 20);
   // Identifier 99 does not hold the address; removing it must leave the list as it is.
   index.remove(Address("10.1.0.1"), 99);
   EXPECT_EQ(index.get(Address("10.1.0.1")), (std::vector<uint32_t>{10, 30}));
   index.remove(shared, 10);
   index.remove(shared, 30);
   EXPECT_TRUE(index.get(Address("10.1.0.1")).empty());
   EXPECT_EQ(index.get(Address("2001:db8::1")), (std::vector<uint32_t>{20}));
}
