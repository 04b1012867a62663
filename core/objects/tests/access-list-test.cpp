#include <ovcore-access-list.h>
#include <ovcore-security-users.h>

#include <ovcp-fields.h>
#include <ovcp.h>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace
{
std::vector<std::pair<uint32_t, uint64_t>> Entries(const AccessList &list)
{
   std::vector<std::pair<uint32_t, uint64_t>> entries;
   list.enumerateElements([](uint32_t userId, uint64_t rights, void *context)
                          { static_cast<std::vector<std::pair<uint32_t, uint64_t>> *>(context)->emplace_back(userId, rights); },
                          &entries);
   return entries;
}

TEST(AccessList, EntriesAndCacheAreKeptApart)
{
   AccessList list;
   EXPECT_TRUE(list.addElement(5, 1, false));
   EXPECT_FALSE(list.addElement(5, 1, false));
   EXPECT_TRUE(list.addElement(5, 3, false));
   EXPECT_TRUE(list.addElement(6, 2, true));

   uint64_t rights;
   EXPECT_TRUE(list.getCachedUserRights(6, &rights));
   EXPECT_EQ(rights, 2u);
   EXPECT_FALSE(list.getUserRights(6, &rights));
   EXPECT_EQ(rights, 0u);
   EXPECT_EQ(Entries(list), (std::vector<std::pair<uint32_t, uint64_t>>{{5, 3}}));

   // Any change of the entries empties the cache.
   EXPECT_TRUE(list.addElement(7, 4, false));
   EXPECT_FALSE(list.getCachedUserRights(6, &rights));
   list.addElement(6, 2, true);
   EXPECT_TRUE(list.deleteElement(7));
   EXPECT_FALSE(list.deleteElement(7));
   EXPECT_FALSE(list.getCachedUserRights(6, &rights));
}

TEST(AccessList, GroupEntriesUniteForMembers)
{
   AccessList list;
   list.addElement(GROUP_EVERYONE, 1, false);
   list.addElement(GROUP_FLAG | 7, 2, false);
   uint64_t rights;
   EXPECT_TRUE(list.getUserRights(5, &rights));
   EXPECT_EQ(rights, 1u);
}

TEST(AccessList, MessageFormRoundTrips)
{
   AccessList list;
   list.addElement(5, UINT64_C(0x100000001), false);
   list.addElement(GROUP_EVERYONE, 2, false);
   OVCPMessage msg;
   list.fillMessage(&msg);
   EXPECT_EQ(msg.getFieldAsUInt32(VID_ACL_SIZE), 2u);
   EXPECT_EQ(msg.getFieldAsUInt32(VID_ACL_BASE + 2), GROUP_EVERYONE);

   AccessList copy;
   copy.addElement(9, 9, false);
   copy.updateFromMessage(msg);
   EXPECT_EQ(Entries(copy), Entries(list));
}

TEST(AccessList, AMessageCountingMoreEntriesThanItCarriesGivesThoseItCarries)
{
   OVCPMessage msg;
   msg.setField(VID_ACL_SIZE, UINT32_MAX);
   msg.setField(VID_ACL_BASE, static_cast<uint32_t>(5));
   msg.setField(VID_ACL_BASE + 1, static_cast<uint64_t>(1));
   AccessList list;
   list.updateFromMessage(msg);
   EXPECT_EQ(Entries(list), (std::vector<std::pair<uint32_t, uint64_t>>{{5, 1}}));
}
} // namespace
