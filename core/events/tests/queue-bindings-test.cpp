// The dispatcher's binding table: values found by their exact bytes while
// the table grows, after the idle ones are taken out, and when they come
// back; values that differ only in their length or their last byte stay
// apart.
#include "../queue-bindings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
std::string Value(int n)
{
   return "0x" + std::to_string(n);
}

// The hash is taken by hashOf over the same bytes in Find and Add; a hash made in another way
// would miss the record.
EventQueueBinding *Find(const QueueBindings &bindings, const std::string &value)
{
   return bindings.find(value.data(), value.size(), QueueBindings::hashOf(value.data(), value.size()));
}

EventQueueBinding *Add(QueueBindings &bindings, const std::string &value)
{
   return bindings.add(value.data(), value.size(), QueueBindings::hashOf(value.data(), value.size()));
}
} // namespace

TEST(QueueBindingsTest, ValuesAreFoundByTheirBytesAsTheTableGrowsAndShrinks)
{
   constexpr int VALUES = 5000;
   QueueBindings bindings;
   // Keeps the address that add() returned for each value. Since find() must give the same
   // addresses later, a record may not move while the table grows.
   std::vector<EventQueueBinding *> records;
   for (int n = 0; n < VALUES; n++)
   {
      ASSERT_EQ(Find(bindings, Value(n)), nullptr) << n;
      records.push_back(Add(bindings, Value(n)));
      // Marks the record with its number, so it can be recognised without its address.
      records.back()->lastEvent = static_cast<uint64_t>(n);
   }
   for (int n = 0; n < VALUES; n++)
      ASSERT_EQ(Find(bindings, Value(n)), records[n]) << n;

   std::vector<uint64_t> seen;
   // The predicate sees each record once, idle or not, and true takes it out. Of 5000 records the
   // 2500 odd ones go.
   bindings.removeIf(
       [&seen](EventQueueBinding *binding)
       {
          seen.push_back(binding->lastEvent);
          return binding->lastEvent % 2 == 1;
       });
   EXPECT_EQ(seen.size(), static_cast<size_t>(VALUES));
   // The pointers kept for odd values are no longer valid, so null is expected for them and they
   // are not used.
   for (int n = 0; n < VALUES; n++)
      ASSERT_EQ(Find(bindings, Value(n)), (n % 2 == 0) ? records[n] : nullptr) << n;

   // The returning values get new records, whose addresses are not kept; the last loop therefore
   // compares lastEvent.
   for (int n = 1; n < VALUES; n += 2)
      Add(bindings, Value(n))->lastEvent = static_cast<uint64_t>(n);
   for (int n = 0; n < VALUES; n++)
   {
      EventQueueBinding *binding = Find(bindings, Value(n));
      ASSERT_NE(binding, nullptr) << n;
      EXPECT_EQ(binding->lastEvent, static_cast<uint64_t>(n));
   }
}

TEST(QueueBindingsTest, ValuesDifferingInLengthOrLastByteStayApart)
{
   // The length 2 is needed for "a" with a zero byte, as the string would otherwise end before it.
   // The two longest values both have MAX_SELECTOR_BYTES bytes and differ in the last one alone.
   const std::vector<std::string> values = {
       "", "a", std::string("a\0", 2), "ab", "ac", std::string(MAX_SELECTOR_BYTES, 'x'), std::string(MAX_SELECTOR_BYTES - 1, 'x') + "y"};
   QueueBindings bindings;
   std::vector<EventQueueBinding *> records;
   for (const std::string &value : values)
      records.push_back(Add(bindings, value));
   for (size_t i = 0; i < values.size(); i++)
      EXPECT_EQ(Find(bindings, values[i]), records[i]) << i;
}
