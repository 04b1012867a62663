// String lists in messages: round trips at either protocol version, appends from bad input, and
// the whole list in one binary field.
#include <gtest/gtest.h>
#include "ovcp.h"
#include "ovstrlist.h"

#include <arpa/inet.h>
#include <memory>
#include <vector>

namespace
{
// Value i of the list travels in field BASE + i, and the number of values in the separate field
// COUNT.
constexpr uint32_t BASE = 0x10000000;
constexpr uint32_t COUNT = 88;

std::unique_ptr<OVCPMessage> RoundTrip(const OVCPMessage &msg)
{
   // The size in the raw header is in network byte order, hence ntohl(). The raw buffer belongs to
   // the caller and is freed once the message has been rebuilt; the same protocol version must be
   // used in both directions.
   OVCP_MESSAGE *raw = msg.serialize();
   std::unique_ptr<OVCPMessage> back(OVCPMessage::deserialize(raw, ntohl(raw->size), msg.getProtocolVersion()));
   MemFree(raw);
   return back;
}
}

// Old peers get UCS-2 strings, new ones UTF-8; the list comes back the same either way.
TEST(StringListMessage, RoundTripAtEitherProtocolVersion)
{
   StringList list;
   list.add(L"first");
   list.add(L"");
   // The characters take two, three and four bytes in UTF-8, and the last one lies beyond 16 bits,
   // so it needs a surrogate pair in two-byte units.
   list.add(L"\u00fcber \u4e2d\u6587 \U0001F600");
   for (int version : { 4, 5 })
   {
      OVCPMessage msg(1, 1, version);
      list.fillMessage(&msg, BASE, COUNT);
      EXPECT_EQ(msg.getFieldAsUInt32(COUNT), 3u);
      EXPECT_EQ(msg.getFieldType(BASE + 2), (version < 5) ? OVCP_DT_STRING : OVCP_DT_UTF8_STRING);
      auto back = RoundTrip(msg);
      ASSERT_NE(back, nullptr);
      StringList read(*back, BASE, COUNT);
      ASSERT_EQ(read.size(), 3) << "version " << version;
      for (int i = 0; i < 3; i++)
         EXPECT_STREQ(read.get(i), list.get(i)) << "version " << version << ", value " << i;
   }
}

TEST(StringListMessage, AddAllAppendsAndToleratesBadInput)
{
   OVCPMessage msg(1, 1);
   msg.setField(BASE, L"a");
   msg.setField(BASE + 2, L"c"); // BASE + 1 missing
   msg.setField(COUNT, static_cast<uint32_t>(3));

   StringList list;
   list.add(L"kept");
   // A count of 3 reads BASE to BASE + 2 and appends behind the existing value: kept, a, an empty
   // text, c.
   list.addAllFromMessage(msg, BASE, COUNT);
   ASSERT_EQ(list.size(), 4);
   EXPECT_STREQ(list.get(0), L"kept");
   EXPECT_STREQ(list.get(2), L"") << "a missing value reads as empty";
   EXPECT_STREQ(list.get(3), L"c");

   msg.setField(COUNT, static_cast<uint32_t>(0xFFFFFFFF));
   StringList huge(msg, BASE, COUNT);
   // The message has three fields, the count itself among them, so the claimed 0xFFFFFFFF shrinks
   // to 3 values.
   EXPECT_EQ(huge.size(), static_cast<int>(msg.getFieldCount())) << "a lying count is cut to the fields present";
   EXPECT_EQ(StringList(msg, BASE, 12345).size(), 0) << "no count field, no values";
}

TEST(StringListMessage, WholeListInOneField)
{
   StringList list;
   list.add(L"yes");
   list.add(L"");
   list.add(L"\u00fcber");
   OVCPMessage msg(1, 1);
   msg.setField(898, list);
   ASSERT_EQ(msg.getFieldType(898), OVCP_DT_BINARY);
   size_t size;
   const uint8_t *data = msg.getBinaryFieldPtr(898, &size);
   // The layout is a four-byte big-endian count, then for each value a four-byte length and its
   // UTF-8 bytes without a terminator. The length counts bytes, not characters: the last value has
   // four characters but length 5, as its first letter takes two bytes.
   const std::vector<uint8_t> expected = { 0, 0, 0, 3, 0, 0, 0, 3, 'y', 'e', 's', 0, 0, 0, 0, 0, 0, 0, 5, 0xC3, 0xBC, 'b', 'e', 'r' };
   EXPECT_EQ(std::vector<uint8_t>(data, data + size), expected);

   msg.setField(899, StringList());
   data = msg.getBinaryFieldPtr(899, &size);
   // An empty list still writes its count, so the field holds four zero bytes and is not empty.
   EXPECT_EQ(std::vector<uint8_t>(data, data + size), std::vector<uint8_t>({ 0, 0, 0, 0 }));
}
