// The agent's policy inventory: types in the named and the legacy code format, empty values
// outside the list, and counts that are empty, negative or beyond what the reply holds.
#include <ovsrv-agent-connection.h>

#include <ovcp-fields.h>
#include <ovuuid.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
const uint8_t POLICY_GUID[16] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0x01};
const uint8_t POLICY_HASH[16] = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF};

// One policy in the agent's reply form; the type is a name or a legacy code.
void AddPolicy(OVCPMessage *reply, uint32_t index, bool namedType, int32_t typeCode)
{
   uint32_t base = VID_LIST_BASE + index * 10;
   reply->setField(base, POLICY_GUID, sizeof(POLICY_GUID));
   if (namedType)
      reply->setField(base + 1, L"SupportApp");
   else
      reply->setField(base + 1, typeCode);
   reply->setField(base + 2, L"server 7");
   reply->setField(base + 3, static_cast<uint64_t>(0x1234567890ULL));
   reply->setField(base + 4, static_cast<uint32_t>(12));
   reply->setField(base + 5, POLICY_HASH, sizeof(POLICY_HASH));
}

TEST(AgentPolicyInfo, NamesTypesInBothFormats)
{
   struct TypeCase
   {
      bool newTypeFormat;
      int32_t code;
      const wchar_t *type;
   };
   const TypeCase cases[] = {
      {true, 0, L"SupportApp"}, {false, 0, L"None"}, {false, 1, L"AgentConfig"}, {false, 2, L"LogParserConfig"}, {false, 3, L""}, {false, -1, L""},
   };
   for (const TypeCase &c : cases)
   {
      OVCPMessage reply;
      reply.setField(VID_POLICY_TYPE_FORMAT, static_cast<int16_t>(c.newTypeFormat ? 1 : 0));
      reply.setField(VID_NUM_ELEMENTS, static_cast<int32_t>(1));
      AddPolicy(&reply, 0, c.newTypeFormat, c.code);

      AgentPolicyInfo info(&reply);
      ASSERT_EQ(info.size(), 1);
      EXPECT_EQ(info.isNewTypeFormat(), c.newTypeFormat);
      EXPECT_STREQ(info.getType(0), c.type) << c.code;
      EXPECT_EQ(info.getGuid(0), uuid(POLICY_GUID));
      EXPECT_STREQ(info.getServerInfo(0), L"server 7");
      EXPECT_EQ(info.getServerId(0), 0x1234567890ULL);
      EXPECT_EQ(info.getVersion(0), 12);
      EXPECT_EQ(memcmp(info.getHash(0), POLICY_HASH, sizeof(POLICY_HASH)), 0);
   }
}

TEST(AgentPolicyInfo, GettersOutsideTheListGiveEmptyValues)
{
   OVCPMessage reply;
   reply.setField(VID_NUM_ELEMENTS, static_cast<int32_t>(2));
   AddPolicy(&reply, 0, false, 1);
   AddPolicy(&reply, 1, false, 2);
   AgentPolicyInfo info(&reply);
   ASSERT_EQ(info.size(), 2);
   EXPECT_STREQ(info.getType(1), L"LogParserConfig");
   for (int index : {-1, 2})
   {
      EXPECT_TRUE(info.getGuid(index).isNull()) << index;
      EXPECT_EQ(info.getHash(index), nullptr);
      EXPECT_EQ(info.getType(index), nullptr);
      EXPECT_EQ(info.getServerInfo(index), nullptr);
      EXPECT_EQ(info.getServerId(index), 0u);
      EXPECT_EQ(info.getVersion(index), -1);
   }
}

TEST(AgentPolicyInfo, EmptyOrNegativeCountsGiveNoPolicies)
{
   for (int32_t count : {0, -5})
   {
      OVCPMessage reply;
      reply.setField(VID_NUM_ELEMENTS, count);
      AgentPolicyInfo info(&reply);
      EXPECT_LT(info.size(), 1) << count;
      EXPECT_TRUE(info.getGuid(0).isNull());
      EXPECT_EQ(info.getType(0), nullptr);
   }
}

TEST(AgentPolicyInfo, ACountBeyondTheMessageDoesNotSizeTheLists)
{
   // Each policy needs fields of its own, so a reply of one field holds at
   // most one, whatever count it claims.
   OVCPMessage reply;
   reply.setField(VID_NUM_ELEMENTS, static_cast<int32_t>(2000000000));
   AgentPolicyInfo info(&reply);
   EXPECT_LE(info.size(), 1);
}
} // namespace
