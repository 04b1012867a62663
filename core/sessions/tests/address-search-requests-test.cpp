// The address and connection searches on the object store: the rights each
// search needs, the host name list with per-node read access, the IP
// search's answer for a known interface that no switch port sees, and the
// MAC search by a prefix under its limit.
#include "object-request-fixture.h"

#include <ovcore-classes-interface.h>
#include <ovcore-objects-classes.h>
#include <ovcore-security-system-rights.h>

#include <set>

class AddressSearchTest : public ObjectRequestTest
{
 protected:
   std::shared_ptr<Node> node(const wchar_t *name, const wchar_t *address, const wchar_t *hostname)
   {
      auto n = Insert(std::make_shared<Node>(name, Address(address), 0));
      n->setPrimaryHostName(hostname);
      return n;
   }
   std::shared_ptr<Interface> interfaceOf(const std::shared_ptr<Node> &owner, const wchar_t *address, const uint8_t *mac)
   {
      InetAddressList addresses;
      addresses.add(Address(address, 24));
      auto iface = std::make_shared<Interface>(L"eth0", L"eth0", nullptr, 2, addresses, 6, 0);
      NetObj::linkObjects(owner, iface);
      Insert(iface);
      iface->setMacAddress(MacAddress(mac, 6), true);
      return iface;
   }
   // A user session holding only the given system rights.
   std::unique_ptr<RecordingClientSession> searcher(uint64_t rights) { return userSession(rights); }
};

TEST_F(AddressSearchTest, EachSearchNeedsItsRight)
{
   auto plain = searcher(0);
   auto subnet = Insert(std::make_shared<Subnet>(L"net", Address(L"10.20.0.0", 24), 0));
   auto hidden = node(L"hidden", L"10.20.0.9", L"hidden.example");
   EXPECT_EQ(result(*plain, CMD_FIND_IP_ADDRESS, [](OVCPMessage &m) { m.setField(VID_IP_ADDRESS, Address(L"10.20.0.9")); }),
             RCC_ACCESS_DENIED);
   EXPECT_EQ(result(*plain, CMD_FIND_MAC_ADDRESS, [](OVCPMessage &m) { m.setField(VID_MAC_ADDR, reinterpret_cast<const uint8_t *>("\x02"), 1); }),
             RCC_ACCESS_DENIED);
   EXPECT_EQ(request(*plain, CMD_FIND_NODE_CONNECTION, hidden->getId())->getFieldAsUInt32(VID_RCC), RCC_ACCESS_DENIED);
   EXPECT_EQ(request(CMD_FIND_NODE_CONNECTION, subnet->getId())->getFieldAsUInt32(VID_RCC), RCC_INCOMPATIBLE_OPERATION);
   EXPECT_EQ(request(CMD_FIND_NODE_CONNECTION, 987654)->getFieldAsUInt32(VID_RCC), RCC_INVALID_OBJECT_ID);
}

TEST_F(AddressSearchTest, AHostNameListsOnlyTheNodesTheUserMayRead)
{
   auto s = searcher(0);
   auto a = node(L"a", L"10.30.0.1", L"shared.example");
   node(L"b", L"10.30.0.2", L"shared.example");
   auto c = node(L"c", L"10.30.0.3", L"shared.example");
   a->setUserAccess(s->getUserId(), OBJECT_ACCESS_READ);
   c->setUserAccess(s->getUserId(), OBJECT_ACCESS_READ);

   auto reply = request(*s, CMD_FIND_HOSTNAME, 0, [](OVCPMessage &m) { m.setField(VID_HOSTNAME, L"shared.example"); });
   EXPECT_EQ(reply->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   ASSERT_EQ(reply->getFieldAsUInt32(VID_NUM_ELEMENTS), 2u);
   std::set<uint32_t> ids = {reply->getFieldAsUInt32(VID_LIST_BASE), reply->getFieldAsUInt32(VID_LIST_BASE + 1)};
   EXPECT_EQ(ids, (std::set<uint32_t>{a->getId(), c->getId()})) << "no gap for the node it may not read";
}

TEST_F(AddressSearchTest, AnInterfaceNoSwitchPortSeesIsAnsweredAsUnconnected)
{
   auto s = searcher(SYSTEM_ACCESS_NETWORK_SEARCH);
   const uint8_t zeroMac[6] = {};
   const uint8_t mac[6] = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
   auto host = node(L"host", L"10.40.0.5", L"host.example");
   auto silent = interfaceOf(host, L"10.40.0.5", zeroMac);
   auto known = interfaceOf(host, L"10.40.1.5", mac);

   struct Case
   {
      const wchar_t *address;
      std::shared_ptr<Interface> iface;
      bool macSent;
   };
   for (const Case &c : {Case{L"10.40.0.5", silent, false}, Case{L"10.40.1.5", known, true}})
   {
      auto reply = request(*s, CMD_FIND_IP_ADDRESS, 0, [&](OVCPMessage &m) { m.setField(VID_IP_ADDRESS, Address(c.address)); });
      EXPECT_EQ(reply->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
      EXPECT_EQ(reply->getFieldAsInt16(VID_CONNECTION_TYPE), 3);
      EXPECT_EQ(reply->getFieldAsUInt32(VID_LOCAL_NODE_ID), host->getId());
      EXPECT_EQ(reply->getFieldAsUInt32(VID_LOCAL_INTERFACE_ID), c.iface->getId());
      EXPECT_EQ(reply->getFieldAsInetAddress(VID_IP_ADDRESS), Address(c.address));
      EXPECT_EQ(reply->isFieldExist(VID_MAC_ADDR), c.macSent) << "the MAC only when the interface has one";
   }
   auto nothing = request(*s, CMD_FIND_IP_ADDRESS, 0, [](OVCPMessage &m) { m.setField(VID_IP_ADDRESS, Address(L"10.99.0.1")); });
   EXPECT_EQ(nothing->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   EXPECT_FALSE(nothing->isFieldExist(VID_CONNECTION_TYPE));
}

TEST_F(AddressSearchTest, AMacPrefixFindsItsOwnersUpToTheLimit)
{
   auto s = searcher(SYSTEM_ACCESS_NETWORK_SEARCH);
   const uint8_t first[6] = {0x02, 0xAB, 0xCD, 0x00, 0x00, 0x01};
   const uint8_t second[6] = {0x02, 0xAB, 0xCD, 0x00, 0x00, 0x02};
   const uint8_t other[6] = {0x02, 0xAB, 0xCE, 0x00, 0x00, 0x03};
   auto host = node(L"switch", L"10.50.0.1", L"switch.example");
   auto a = interfaceOf(host, L"10.50.1.1", first);
   auto b = interfaceOf(host, L"10.50.2.1", second);
   interfaceOf(host, L"10.50.3.1", other);

   auto search = [&](int limit)
   {
      return request(*s, CMD_FIND_MAC_ADDRESS, 0,
                     [&](OVCPMessage &m)
                     {
                        m.setField(VID_MAC_ADDR, first, 3);
                        m.setField(VID_MAX_RECORDS, static_cast<int32_t>(limit));
                     });
   };
   auto all = search(10);
   ASSERT_EQ(all->getFieldAsUInt32(VID_NUM_ELEMENTS), 2u);
   std::set<uint32_t> owners;
   for (uint32_t i = 0; i < 2; i++)
   {
      uint32_t base = VID_LIST_BASE + 10 * i;
      EXPECT_EQ(all->getFieldAsUInt32(base + 5), host->getId());
      owners.insert(all->getFieldAsUInt32(base + 6));
      EXPECT_EQ(all->getFieldAsInt16(base + 1), 0) << "no switch port sees it";
   }
   EXPECT_EQ(owners, (std::set<uint32_t>{a->getId(), b->getId()}));
   EXPECT_EQ(search(1)->getFieldAsUInt32(VID_NUM_ELEMENTS), 2u) << "the limit is tested between objects, and both are the switch's";
   EXPECT_EQ(search(0)->getFieldAsUInt32(VID_NUM_ELEMENTS), 0u);
}
