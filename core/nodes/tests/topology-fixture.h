// A switch and a router on the test snmpd (its BRIDGE-MIB, Q-BRIDGE-MIB and
// OSPF-MIB fixture tables), polled with the poller messages of the poll
// and the console's view of what it kept.
#pragma once

#include "reconcile-fixture.h"
#include "snmp-peer.h"

#include <ovcore-classes-interface.h>
#include <ovcore-objects-poller-info.h>
#include <ovcore-server-console.h>
#include <ovsrvconsole.h>
#include <ovsrvndd.h>

#include <map>
#include <string>

// The fixture switch's forwarding database names its ports by ifIndex here,
// so that port 1 is also snmpd's own interface 1 (up) for the status poll.
class IfIndexFdbDriver : public NetworkDeviceDriver
{
 public:
   bool isFdbUsingIfIndex(const NObject *, DriverData *) override { return true; }
};

// A driver of a device that answers neither its VLANs nor its database.
class MuteLayer2Driver : public NetworkDeviceDriver
{
 public:
   VlanList *getVlans(DeviceContext *, NObject *, DriverData *) override { return nullptr; }
   StructArray<ForwardingDatabaseEntry> *getForwardingDatabase(DeviceContext *, NObject *, DriverData *) override { return nullptr; }
};

class TopologyNode : public Node
{
 public:
   using Node::Node;
   uint32_t changeFlags() const { return getModified(); }
   void clearChangeFlags() { endSave(beginSave()); }
};

class TopologyTest : public ReconcileTest
{
 protected:
   void SetUp() override
   {
      REQUIRE_SNMP_PEER();
      ReconcileTest::SetUp();
   }

   std::shared_ptr<TopologyNode> snmpNode(const wchar_t *name, uint64_t capabilities, NetworkDeviceDriver *driver)
   {
      auto node = Insert(std::make_shared<TopologyNode>(name, InetAddress::LOOPBACK, 0));
      node->setSnmpPort(SnmpPeer::get().agentPort());
      node->setSnmpSecurityContext(SNMP_SecurityContext("public"));
      node->setDriver(driver);
      node->setCapabilities(capabilities);
      return node;
   }

   // address: an IPv4 address in a /24, or none.
   static std::shared_ptr<Interface> addInterface(const std::shared_ptr<Node> &node, uint32_t ifIndex, uint8_t macByte,
                                                  const wchar_t *address = nullptr)
   {
      InetAddressList addresses;
      if (address != nullptr)
      {
         InetAddress parsed = InetAddress::parse(address);
         parsed.setMaskBits(24);
         addresses.add(parsed);
      }
      std::wstring name = std::wstring(node->getName()) + L"-if" + std::to_wstring(ifIndex);
      auto iface = Insert(std::make_shared<Interface>(name.c_str(), name.c_str(), name.c_str(), ifIndex, addresses, 6, 0));
      uint8_t mac[6] = {0x02, 0, 0, 0x7f, static_cast<uint8_t>(node->getId()), macByte};
      iface->setMacAddress(MacAddress(mac, 6), true);
      NetObj::linkObjects(node, iface);
      return iface;
   }

   void topologyPoll(const std::shared_ptr<TopologyNode> &node)
   {
      PollerInfo poller(PollType::TOPOLOGY, node);
      node->topologyPoll(&poller, &log, 1);
   }

   static std::wstring Show(const std::wstring &line)
   {
      struct Capture : ServerConsole
      {
         Capture() : ServerConsole(true) {}
         void write(const wchar_t *text) override { output += text; }
         std::wstring output;
      } console;
      ProcessConsoleCommand(line.c_str(), &console);
      return console.output;
   }
};

// The fixture switch with its bridge ports 1, 2, 3 and 16 as interfaces of the same ifIndex.
class SnmpSwitchTest : public TopologyTest
{
 protected:
   void SetUp() override
   {
      TopologyTest::SetUp();
      if (HasFatalFailure())
         return;
      sw = snmpNode(L"switch", NC_IS_SNMP | NC_IS_BRIDGE, &driver);
      for (uint32_t port : {1u, 2u, 3u, 16u})
      {
         ports[port] = addInterface(sw, port, static_cast<uint8_t>(port));
         ports[port]->setBridgePortNumber(port);
      }
   }

   // The addresses of the fixture's forwarding tables: 02:00:00:00:table:entry.
   static MacAddress Mac(uint8_t table, uint8_t entry)
   {
      uint8_t bytes[6] = {0x02, 0, 0, 0, table, entry};
      return MacAddress(bytes, 6);
   }

   IfIndexFdbDriver driver;
   std::shared_ptr<TopologyNode> sw;
   std::map<uint32_t, std::shared_ptr<Interface>> ports;
};

// An access point's driver that reports two stations: the first with the
// MAC address given, the second with one nobody has; neither with an IP
// address.
class StationsDriver : public NetworkDeviceDriver
{
 public:
   explicit StationsDriver(const MacAddress &knownMac) : m_knownMac(knownMac) {}
   ObjectArray<WirelessStationInfo> *getWirelessStations(DeviceContext *, NObject *, DriverData *) override
   {
      auto stations = new ObjectArray<WirelessStationInfo>(2, 2, Ownership::True);
      for (int i = 0; i < 2; i++)
      {
         auto station = new WirelessStationInfo();
         memcpy(station->macAddr, (i == 0) ? m_knownMac.value() : UNKNOWN_MAC, 6);
         station->rfIndex = 1;
         stations->add(station);
      }
      return stations;
   }

 private:
   static constexpr uint8_t UNKNOWN_MAC[6] = {0x02, 0, 0, 0x7e, 0, 1};
   MacAddress m_knownMac;
};
