// The LLDP identity's tests: a MAC address reported as text, bytes or padded bytes gives one
// identity, other text stays in hexadecimal, and only the first 120 bytes count; the subtype
// names of chassis and port IDs.
#include "ovcore-topology-lldp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

TEST(LldpId, OneChassisGivesOneIdentifierInEveryFormItIsReportedIn)
{
   struct Case
   {
      const char *what;
      int subtype;
      std::vector<uint8_t> id;
      const wchar_t *expected;
   };
   auto text = [](const char *s) { return std::vector<uint8_t>(s, s + strlen(s)); };
   const Case cases[] = {
       {"MAC text with colons", 4, text("00:1a:2B:3c:4D:5e"), L"4@001A2B3C4D5E"},
       {"MAC text with dashes", 4, text("00-1A-2B-3C-4D-5E"), L"4@001A2B3C4D5E"},
       {"MAC text without separators", 4, text("001A2B3C4D5E"), L"4@001A2B3C4D5E"},
       {"six MAC bytes", 4, {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}, L"4@001A2B3C4D5E"},
       {"MAC bytes padded with zeros", 4, {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E, 0, 0}, L"4@001A2B3C4D5E"},
       {"eight MAC bytes with a non-zero seventh", 4, {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E, 7, 0}, L"4@001A2B3C4D5E0700"},
       {"MAC text with a foreign character", 4, text("00:1A:2B:3C:4D:5X"), L"4@30303A31413A32423A33433A34443A3558"},
       {"MAC text with mixed separators", 4, text("00:1A-2B:3C:4D:5E"), L"4@30303A31412D32423A33433A34443A3545"},
       {"a locally assigned name", 7, text("sw-v2"), L"7@73772D7632"},
       {"an interface name", 6, text("Gi0/1"), L"6@4769302F31"},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.what);
      EXPECT_STREQ(BuildLLDPId(c.subtype, c.id.data(), c.id.size()).cstr(), c.expected);
   }
}

TEST(LldpId, OnlyTheFirst120BytesCount)
{
   std::vector<uint8_t> id(130, 0xAB);
   std::wstring expected = L"1@";
   for (int i = 0; i < 120; i++)
      expected += L"AB";
   EXPECT_STREQ(BuildLLDPId(1, id.data(), id.size()).cstr(), expected.c_str());
}

TEST(LldpId, SubtypesAreNamedOnlyFromOneToSeven)
{
   struct Case
   {
      uint32_t subtype;
      const wchar_t *chassis;
      const wchar_t *port;
   };
   const Case cases[] = {{0, L"unknown", L"unknown"},          {1, L"chassisComponent", L"interfaceAlias"},
                         {4, L"macAddress", L"networkAddress"}, {5, L"networkAddress", L"interfaceName"},
                         {7, L"local", L"local"},               {8, L"unknown", L"unknown"}};
   for (const Case &c : cases)
   {
      EXPECT_STREQ(LLDPChassisIdSubtypeName(c.subtype), c.chassis) << c.subtype;
      EXPECT_STREQ(LLDPPortIdSubtypeName(c.subtype), c.port) << c.subtype;
   }
}
