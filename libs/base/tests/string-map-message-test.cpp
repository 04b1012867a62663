// String maps in messages: key then value per entry, received entries replacing old values, and
// keyless entries and false counts skipped.
#include <gtest/gtest.h>
#include "ovcp.h"
#include "ovstrmap.h"

namespace
{
// Entry i takes two fields, the key in BASE + 2 * i and the value in the one after it. COUNT holds
// the number of entries, not of fields.
constexpr uint32_t BASE = 0x10000000;
constexpr uint32_t COUNT = 305;
}

TEST(StringMapMessage, KeyThenValuePerEntry)
{
   StringMap map;
   map.set(L"first", L"1");
   map.set(L"second", L"zwei");
   map.set(L"empty", static_cast<const wchar_t *>(nullptr));
   OVCPMessage msg(1, 1);
   map.fillMessage(&msg, BASE, COUNT);

   EXPECT_EQ(msg.getFieldAsUInt32(COUNT), 3u);
   wchar_t buffer[16];
   EXPECT_STREQ(msg.getFieldAsString(BASE + 2, buffer, 16), L"second");
   EXPECT_STREQ(msg.getFieldAsString(BASE + 3, buffer, 16), L"zwei");

   StringMap read;
   read.set(L"first", L"old");
   read.set(L"other", L"kept");
   read.addAllFromMessage(msg, BASE, COUNT);
   // The four are first, which was there already, other, and the two new keys second and empty.
   EXPECT_EQ(read.size(), 4);
   EXPECT_STREQ(read.get(L"first"), L"1") << "a received entry replaces the old value";
   EXPECT_STREQ(read.get(L"second"), L"zwei");
   EXPECT_STREQ(read.get(L"empty"), L"") << "a null value travels as an empty text";
   EXPECT_STREQ(read.get(L"other"), L"kept");
}

TEST(StringMapMessage, EntriesWithoutKeyAndLyingCountsAreSkipped)
{
   OVCPMessage msg(1, 1);
   // Entry 0 has a value but no key field. It is passed over and reading goes on, so entry 1 in
   // the next two fields is still found.
   msg.setField(BASE + 1, L"orphan value");
   msg.setField(BASE + 2, L"key");
   msg.setField(BASE + 3, L"value");
   // The count claims far more entries than there are fields; only the one complete pair may end
   // up in the map.
   msg.setField(COUNT, static_cast<uint32_t>(0x7FFFFFFF));
   StringMap read;
   read.addAllFromMessage(msg, BASE, COUNT);
   EXPECT_EQ(read.size(), 1);
   EXPECT_STREQ(read.get(L"key"), L"value");
}
