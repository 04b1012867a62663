// String sets in messages: members travel as a list in order and merge into the set read.
#include <gtest/gtest.h>
#include "ovcp.h"
#include "ovstrset.h"

TEST(StringSetMessage, MembersTravelAsAListAndDuplicatesMerge)
{
   StringSet set;
   set.add(L"alpha");
   set.add(L"beta");
   OVCPMessage msg(1, 1);
   set.fillMessage(&msg, 0x20000000, 303);
   EXPECT_EQ(msg.getFieldAsUInt32(303), 2u);
   wchar_t buffer[16];
   EXPECT_STREQ(msg.getFieldAsString(0x20000000, buffer, 16), L"alpha") << "enumeration order";

   StringSet read;
   read.add(L"beta");
   read.add(L"gamma");
   read.addAllFromMessage(msg, 0x20000000, 303);
   EXPECT_EQ(read.size(), 3);
   EXPECT_TRUE(read.contains(L"alpha"));
   EXPECT_TRUE(read.contains(L"gamma"));
}
