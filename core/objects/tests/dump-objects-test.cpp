// SHOW OBJECTS on a small tree: which objects a filter selects, and what the
// dump of each class prints.
#include "dump-tree.h"

#include <ovcore-business-asset.h>
#include <ovcore-objects-indexes.h>

#include <ovsrvflags.h>
#include <ovtext.h>

#include <gtest/gtest.h>

#include <regex>

namespace
{
// A node whose zone proxies a test can choose, as a zone would.
class ProxiedNode : public Node
{
 public:
   using Node::Node;
   // Slot 0 is printed as the primary proxy and slot 1 as the backup, so swapping them would
   // change the dump.
   void setZoneProxies(uint32_t primary, uint32_t backup)
   {
      m_zoneProxyIds[0] = primary;
      m_zoneProxyIds[1] = backup;
   }
};

// Builds one object of each class under test with a fixed identifier, so dumps can be compared as
// literal text. Three of them form a chain, 16 to 20 to 21, which fills the Parents and Children
// lines of node 20; the others stay unlinked.
class DumpObjectsTest : public testing::Test
{
 protected:
   void SetUp() override
   {
      Place(std::make_shared<TestNetwork>(), 1);
      auto servers = Place(std::make_shared<Container>(L"Servers"), 16);
      Place(std::make_shared<Container>(L"Routers"), 17);
      node = Place(std::make_shared<ProxiedNode>(L"core-router", Address(L"10.0.0.1"), 0), 20);
      auto edge = Place(std::make_shared<Node>(L"edge", Address(L"10.0.0.2"), 0), 22);
      iface = Place(std::make_shared<Interface>(L"eth0", 20, 0), 21);
      InetAddress subnetAddress = Address(L"10.0.0.0");
      // The address text carries no prefix length; this supplies the /24 that the subnet's dump
      // prints.
      subnetAddress.setMaskBits(24);
      Place(std::make_shared<Subnet>(L"10.0.0.0", subnetAddress, 0), 30);
      auto zone = Place(std::make_shared<Zone>(5, L"dmz"), 40);
      // The zone's proxy line shows identifier 22, so edge must have been given its identifier by
      // Place before this call.
      zone->addProxy(*edge);
      auto asset = Place(std::make_shared<Asset>(L"rack-pc"), 50);
      asset->setLinkedObject(20, L"SN1");
      uint8_t apMac[6] = {0x06, 0, 0, 0, 1, 2};
      Place(std::make_shared<AccessPoint>(L"ap-1", 0, MacAddress(apMac, 6)), 60);

      NetObj::linkObjects(servers, node);
      NetObj::linkObjects(node, iface);
      // Bits 0 to 4 and bit 23, which the dump prints as 00000080001F with six capabilities set to
      // 1.
      node->setCapabilities(UINT64_C(0x80001F));
      // 22 is the placed node edge and 99 matches no object, so one dump covers both forms: "edge
      // [22]" and "<unknown> [99]".
      node->setZoneProxies(22, 99);
      node->setDecommissionTime(1700000000);
      uint8_t mac[6] = {0x02, 0, 0, 0, 0, 1};
      iface->setMacAddress(MacAddress(mac, 6), false);
      InetAddress ifaceAddress = Address(L"10.0.0.1");
      ifaceAddress.setMaskBits(24);
      iface->addIpAddress(ifaceAddress);
      iface->setIfIndex(3);
      iface->setPhysicalPort({1, 2, 3, 4});
   }

   void TearDown() override { ResetObjectStore(); }

   std::shared_ptr<ProxiedNode> node;
   std::shared_ptr<Interface> iface;
};

// The identifiers in the headers of a dump, in order.
std::vector<uint32_t> DumpedIds(const std::wstring &output)
{
   std::vector<uint32_t> ids;
   // The quote after the number ties the match to an object's header line. A "not found" answer
   // has no such header and gives an empty list.
   std::wregex header(L"Object ID (\\d+) \"");
   for (std::wsregex_iterator it(output.begin(), output.end(), header), end; it != end; ++it)
      ids.push_back(static_cast<uint32_t>(std::stoul((*it)[1].str())));
   return ids;
}

// Expected times go through the server's own formatter, so the comparison holds in whatever time
// zone the test runs.
std::wstring TimestampText(time_t t)
{
   wchar_t buffer[TIMESTAMP_TEXT_SIZE];
   return FormatTimestamp(t, buffer);
}
} // namespace

TEST_F(DumpObjectsTest, FilterSelectsByGuidIdentifierOrNamePattern)
{
   // Numbers are read with their C prefixes: 0x10 is 16, and 020 is octal, 2*8+0 = 16, while 20
   // stays decimal. 16abc is not wholly a number and matches no name either. Patterns ignore case:
   // *O* finds Entire Network, Routers and core-router, but not eth0, which ends in a zero. A null
   // filter selects the whole store.
   struct Case
   {
      const wchar_t *filter;
      std::vector<uint32_t> ids;
   } cases[] = {
       {nullptr, {1, 16, 17, 20, 21, 22, 30, 40, 50, 60}},
       {L"0x10", {16}},
       {L"020", {16}},
       {L"20", {20}},
       {L"16abc", {}},
       {L"*O*", {1, 17, 20}},
       {L"e?ge", {22}},
       {L"CORE-ROUTER", {20}},
   };
   for (const Case &c : cases)
      EXPECT_EQ(DumpedIds(ShowObjects(c.filter)), c.ids) << (c.filter != nullptr ? c.filter : L"(none)");

   // Place generates a new GUID on each run, so the filter text has to be read back from the node.
   std::wstring guid = node->getGuid().toString().cstr();
   EXPECT_EQ(DumpedIds(ShowObjects(guid.c_str())), std::vector<uint32_t>{20});
   std::wstring unknownGuid = uuid::generate().toString().cstr();
   EXPECT_EQ(ShowObjects(unknownGuid.c_str()), L"Object with GUID " + unknownGuid + L" not found\n");
   EXPECT_EQ(ShowObjects(L"99"), L"Object with ID 99 not found\n");
   EXPECT_EQ(ShowObjects(L"-1"), L"Object with ID 4294967295 not found\n") << "identifiers are read as signed numbers";
}

TEST_F(DumpObjectsTest, NodeDumpShowsCommonPartThenNodeProperties)
{
   // The node's own ICMP setting is still untouched here, and the dump is expected to say ON while
   // this flag is set. The flag is cleared right after the dump so that it does not carry over
   // into other tests.
   SetServerFlag(AF_COLLECT_ICMP_STATISTICS);
   std::wstring output = ShowObjects(L"20");
   ClearServerFlag(AF_COLLECT_ICMP_STATISTICS);
   // The whole text is compared, so a new, missing or reordered line fails. IsModified is 1
   // because the setup changed the node and ran no save; the last change time is read from the
   // node because it differs between runs.
   EXPECT_EQ(output, L"Object ID 20 \"core-router\"\n"
                     L"   Class=Node  Status=UNKNOWN  IsModified=1  IsDeleted=0\n"
                     L"   Parents: <16>\n"
                     L"   Children: <21>\n"
                     L"   Last change.........: " + TimestampText(node->getLastModified()) + L"\n"
                     L"   State flags.........: 0x00000000\n"
                     L"   Decommissioned......: YES\n"
                     L"   Decommissioned on...: " + TimestampText(1700000000) + L"\n"
                     L"   Primary IP..........: 10.0.0.1\n"
                     L"   Primary hostname....: 10.0.0.1\n"
                     L"   Capabilities........: 00000080001F (isSNMP=1 isAgent=1 isEIP=1 isBridge=1 isRouter=1 isMgmt=1)\n"
                     L"   SNMP ObjectId.......: \n"
                     L"   Primary zone proxy..: edge [22]\n"
                     L"   Backup zone proxy...: <unknown> [99]\n"
                     L"   ICMP polling........: ON\n");

   node->setIcmpPolling(2);
   EXPECT_NE(ShowObjects(L"20").find(L"   ICMP polling........: OFF\n"), std::wstring::npos);
}

TEST_F(DumpObjectsTest, ClassesAddTheirOwnLines)
{
   struct Case
   {
      const wchar_t *filter;
      // Text expected after the "Last change" line up to the end of the dump; empty for a
      // container, which adds nothing.
      const wchar_t *classLines;
   } cases[] = {
       {L"21", L"   MAC address.........: 02:00:00:00:00:01\n"
               L"   IP address..........: 10.0.0.1/24\n"
               L"   Interface index.....: 3\n"
               L"   Physical port.......: true\n"
               L"   Physical location...: 1/2/3/4\n"},
       {L"30", L"   IP address..........: 10.0.0.0/24\n"},
       {L"40", L"   UIN.................: 5\n"
               L"   Proxies:\n"
               L"      [     22] assignments=0 available=no senderLoad=0.000000(0.000000) dcLoad=0.000000 cpuLoad=0.000000\n"},
       {L"50", L"   Linked object.......: 20\n"
               L"   Linked component: SN1\n"
               L"   No properties defined\n"},
       {L"60", L"   State flags.........: 0x00000000\n"
               L"   MAC address.........: 06:00:00:00:01:02\n"
               L"   IP address..........: \n"},
       {L"16", L""},
   };
   for (const Case &c : cases)
   {
      std::wstring output = ShowObjects(c.filter);
      size_t lastChange = output.find(L"   Last change.........: ");
      // Must stop the test here: with npos the search below would also give npos, and npos + 1
      // wraps to 0, so the whole dump would be compared.
      ASSERT_NE(lastChange, std::wstring::npos) << c.filter;
      // Cuts off the common part, whose time varies, just past its newline. For container 16 that
      // position equals the text's length, and substr then gives an empty string.
      EXPECT_EQ(output.substr(output.find(L'\n', lastChange) + 1), c.classLines) << c.filter;
   }
}
