// The client's search of known MAC addresses: an exact address, a short
// pattern found anywhere in the address's bytes across interfaces,
// forwarding tables, access points and stations, the limit tested between
// objects, and the message and JSON forms of one result.
#include "l2-world.h"
#include <ovcore-nodes-mac-search.h>

#include <ovcore-nodes-connection-point.h>
#include <ovcore-topology-mac-search.h>

#include <ovcp.h>
#include <ovjson.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace
{
// Each test builds a small world with the L2Builders helpers, runs FindMacAddresses on raw bytes
// and checks the collected MacAddressInfo records. Objects go into the store of the process, which
// L2World empties after each test, so searches see what their own test inserted. The number of
// bytes picks the kind of search: one or two bytes are matched as a pattern under a limit, six
// bytes as a whole address. The last test takes a single result on to fillMessage and fillJson.
class MacSearch : public L2World
{
 protected:
   // Reduces results to their address texts. A set drops order and duplicates, so a comparison
   // with it says nothing about the order of the search or about an address reported twice; tests
   // that care check the size of the vector.
   static std::set<std::wstring> Addresses(const std::vector<MacAddressInfo> &results)
   {
      std::set<std::wstring> texts;
      for (const MacAddressInfo &info : results)
         texts.insert(info.address.toString().cstr());
      return texts;
   }
};

// Five sources hold AB:CD and three near misses do not: port 3 ends in AB:CC, the port of ap has
// neither byte, and 05:05:05 is a learned address without them. The matches sit at different
// offsets, as in 02:00:00:AB:CD:01 and 02:00:00:01:AB:CD, so a comparison of prefixes or suffixes
// alone would lose some.
TEST_F(MacSearch, AShortPatternMatchesAnywhereInEveryKindOfSource)
{
   auto sw = node(L"sw", NC_IS_BRIDGE);
   auto ap = node(L"ap", NC_IS_WIFI_AP);
   port(sw, 1, Mac(0xAB, 0xCD, 1));
   port(sw, 2, Mac(1, 0xAB, 0xCD));
   port(sw, 3, Mac(1, 0xAB, 0xCC));
   port(ap, 5, Mac(2, 0, 5));
   // The second entry does not match the pattern but shares port 3 with the first. It is there to
   // make the port carry two addresses, which turns the connection type expected below into
   // CP_TYPE_INDIRECT.
   sw->setSwitchForwardingDatabase(FdbSnapshot(sw->getId(), {{Mac(0xAB, 0xCD, 0x10), 3, FDB_DYNAMIC}, {Mac(5, 5, 5), 3, FDB_DYNAMIC}}));
   // The radio index 5 equals the ifIndex of the port given to ap above.
   station(ap, Mac(7, 0xAB, 0xCD), 5);
   Insert(std::make_shared<AccessPoint>(L"ap-object", 0, Mac(0xAB, 0xCD, 0x20)));

   const uint8_t pattern[] = {0xAB, 0xCD};
   std::vector<MacAddressInfo> results;
   FindMacAddresses(pattern, sizeof(pattern), &results, 100);
   EXPECT_EQ(Addresses(results), (std::set<std::wstring>{L"02:00:00:AB:CD:01", L"02:00:00:01:AB:CD", L"02:00:00:AB:CD:10",
                                                          L"02:00:00:07:AB:CD", L"02:00:00:AB:CD:20"}));
   for (const MacAddressInfo &info : results)
   {
      if (info.address == Mac(7, 0xAB, 0xCD))
         EXPECT_EQ(info.connectionType, CP_TYPE_WIRELESS);
      if (info.address == Mac(0xAB, 0xCD, 0x10))
      {
         EXPECT_EQ(info.owner, nullptr) << "no object carries a learned address";
         EXPECT_EQ(info.connectionType, CP_TYPE_INDIRECT) << "two addresses on that port";
      }
   }
}

// The first switch yields three matches from its forwarding table, the second one match from its
// own port. The port of first does not contain EE, so it adds nothing to the counts.
TEST_F(MacSearch, TheLimitIsTestedBetweenObjects)
{
   auto first = node(L"first", NC_IS_BRIDGE);
   auto second = node(L"second", NC_IS_BRIDGE);
   port(first, 1, Mac(1, 0, 1));
   port(second, 1, Mac(0xEE, 0, 1));
   first->setSwitchForwardingDatabase(
       FdbSnapshot(first->getId(), {{Mac(0xEE, 1, 1), 1, FDB_DYNAMIC}, {Mac(0xEE, 1, 2), 1, FDB_DYNAMIC}, {Mac(0xEE, 1, 3), 1, FDB_DYNAMIC}}));

   const uint8_t pattern[] = {0xEE};
   struct Case
   {
      int limit;
      size_t found;
   } cases[] = {{0, 0}, {-1, 0}, {1, 3}, {3, 3}, {4, 4}};
   // With limit 1 the search still returns 3, since the records of one object are not cut short.
   // Limit 3 is reached after first, so second is not visited. Limit 4 is not yet reached at 3, so
   // second adds its match and gives 4. Zero and negative limits give nothing. The numbers depend
   // on first being visited before second.
   for (const Case &c : cases)
   {
      std::vector<MacAddressInfo> results;
      FindMacAddresses(pattern, sizeof(pattern), &results, c.limit);
      EXPECT_EQ(results.size(), c.found) << "limit " << c.limit;
   }
}

// No forwarding table holds 03:03:03, so the result names the interface that owns the address but
// has no connection point.
TEST_F(MacSearch, ASixBytePatternIsOneAddressAndAnUnknownOneGivesNothing)
{
   auto host = node(L"host", 0);
   auto iface = port(host, 1, Mac(3, 3, 3));
   std::vector<MacAddressInfo> results;
   FindMacAddresses(Mac(3, 3, 3).value(), 6, &results, 0);
   ASSERT_EQ(results.size(), 1u) << "the limit does not apply";
   EXPECT_EQ(results[0].owner, iface);
   EXPECT_EQ(results[0].connectionPoint, nullptr);

   results.clear();
   FindMacAddresses(Mac(4, 4, 4).value(), 6, &results, 10);
   EXPECT_TRUE(results.empty());
}

TEST_F(MacSearch, AResultNamesBothEndsInMessageAndJson)
{
   auto sw = node(L"sw", NC_IS_BRIDGE);
   auto host = node(L"host", 0);
   auto swPort = port(sw, 8, Mac(1, 0, 8));
   InetAddress address = InetAddress::parse(L"192.0.2.7");
   address.setMaskBits(24);
   InetAddressList addresses;
   addresses.add(address);
   auto hostPort = Insert(std::make_shared<Interface>(L"eth0", L"eth0", L"eth0", 1, addresses, 6, 0));
   hostPort->setMacAddress(Mac(9, 9, 9), true);
   NetObj::linkObjects(host, hostPort);
   // A single address on port 8 gives CP_TYPE_DIRECT, in contrast to the shared port of the
   // pattern test.
   sw->setSwitchForwardingDatabase(FdbSnapshot(sw->getId(), {{Mac(9, 9, 9), 8, FDB_DYNAMIC}}));

   std::vector<MacAddressInfo> results;
   FindMacAddresses(Mac(9, 9, 9).value(), 6, &results, 1);
   ASSERT_EQ(results.size(), 1u);
   OVCPMessage msg;
   // The second argument is the first field of a block: the address is at 100, the type at 101,
   // the switch side at 102 to 104, the host side at 105 to 107. Moving one field shifts what a
   // reader of the message finds.
   results[0].fillMessage(&msg, 100);
   EXPECT_EQ(msg.getFieldAsMacAddress(100), Mac(9, 9, 9));
   EXPECT_EQ(msg.getFieldAsInt16(101), CP_TYPE_DIRECT);
   EXPECT_EQ(msg.getFieldAsUInt32(102), sw->getId());
   EXPECT_EQ(msg.getFieldAsUInt32(103), swPort->getId());
   EXPECT_EQ(msg.getFieldAsUInt32(104), 8u);
   EXPECT_EQ(msg.getFieldAsUInt32(105), host->getId());
   EXPECT_EQ(msg.getFieldAsUInt32(106), hostPort->getId());
   EXPECT_EQ(msg.getFieldAsInetAddress(107).toString(), InetAddress::parse(L"192.0.2.7").toString());

   // Stands in for the object's full JSON form, so that the expected texts hold just a name where
   // object data is included.
   auto byName = [](const NetObj &object) { return json_string_w(object.getName()); };
   struct Case
   {
      uint32_t userId;
      bool includeObjectData;
      const char *expected;
   } cases[] = {
       {0, true,
        "{\"localMacAddress\": \"02:00:00:09:09:09\", \"type\": \"DIRECT\", \"nodeId\": %u, \"node\": \"sw\", \"interfaceId\": %u, "
        "\"interface\": \"sw/8\", \"interfaceIndex\": 8, \"localNodeId\": %u, \"localInterfaceId\": %u, \"localIpAddress\": %s, "
        "\"localInterface\": \"eth0\", \"localNode\": \"host\"}"},
       {0, false,
        "{\"localMacAddress\": \"02:00:00:09:09:09\", \"type\": \"DIRECT\", \"nodeId\": %u, \"interfaceId\": %u, \"interfaceIndex\": 8, "
        "\"localNodeId\": %u, \"localInterfaceId\": %u, \"localIpAddress\": %s}"},
       // a user who may read none of the objects gets their identifiers only
       {4242, true,
        "{\"localMacAddress\": \"02:00:00:09:09:09\", \"type\": \"DIRECT\", \"nodeId\": %u, \"interfaceId\": %u, \"interfaceIndex\": 8, "
        "\"localNodeId\": %u, \"localInterfaceId\": %u, \"localIpAddress\": %s}"},
   };
   // The address is rendered by its own toJson, so the expected texts do not fix its JSON form
   // here. JSON_ENCODE_ANY lets json_dumps accept a value that is neither an object nor an array.
   json_t *addressJson = hostPort->getIpAddressList().getFirstUnicastAddress().toJson();
   char *addressText = json_dumps(addressJson, JSON_ENCODE_ANY);
   json_decref(addressJson);
   for (const Case &c : cases)
   {
      json_t *json = json_object();
      results[0].fillJson(json, c.userId, c.includeObjectData, byName);
      // JSON_PRESERVE_ORDER writes keys in the order of insertion, so the string comparison also
      // checks the order in which fillJson adds them.
      char *text = json_dumps(json, JSON_PRESERVE_ORDER);
      char expected[1024];
      // The expected texts share the same placeholders in the same order, four identifiers and
      // then the address, so one argument list serves each case.
      snprintf(expected, sizeof(expected), c.expected, sw->getId(), swPort->getId(), host->getId(), hostPort->getId(), addressText);
      EXPECT_STREQ(text, expected) << "user " << c.userId << ", object data " << c.includeObjectData;
      free(text);
      json_decref(json);
   }
   free(addressText);
}
} // namespace
