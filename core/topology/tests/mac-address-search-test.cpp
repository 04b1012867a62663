// The vendor list answer's layout without an OUI database: the unmatched
// prefix of each 6-byte address, an empty field for any other length, no
// names, and the count copied.
#include <ovcore-topology-mac-search.h>

#include <ovcp-fields.h>
#include <ovcp.h>

#include <gtest/gtest.h>

#include <vector>

TEST(FindVendorsByMacList, EachAddressGetsItsUnmatchedPrefixAndNoName)
{
   const std::vector<std::vector<uint8_t>> addresses = {
       {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E},
       {0x00, 0x1A, 0x2B, 0x3C},
   };
   OVCPMessage request;
   request.setField(VID_NUM_ELEMENTS, static_cast<uint32_t>(addresses.size()));
   for (size_t i = 0; i < addresses.size(); i++)
      request.setField(VID_LIST_BASE + static_cast<uint32_t>(i), addresses[i].data(), addresses[i].size());

   OVCPMessage response;
   FindVendorsByMacList(request, &response);
   EXPECT_EQ(response.getFieldAsUInt32(VID_NUM_ELEMENTS), 2u);

   uint8_t prefix[8];
   ASSERT_EQ(response.getFieldAsBinary(VID_LIST_BASE, prefix, sizeof(prefix)), 5u);
   EXPECT_EQ(std::vector<uint8_t>(prefix, prefix + 5), (std::vector<uint8_t>{0x00, 0x1A, 0x2B, 0x3C, 0x40})) << "the low nibble cleared";
   EXPECT_FALSE(response.isFieldExist(VID_LIST_BASE + 1)) << "no vendor is known";

   EXPECT_TRUE(response.isFieldExist(VID_LIST_BASE + 2));
   EXPECT_EQ(response.getFieldAsBinary(VID_LIST_BASE + 2, prefix, sizeof(prefix)), 0u) << "an address not of 6 bytes";
   EXPECT_FALSE(response.isFieldExist(VID_LIST_BASE + 3));
}
