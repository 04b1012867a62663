// Switches, hosts and access points inserted as the store inserts them,
// given forwarding tables, neighbour lists and wireless stations directly,
// as the topology poll leaves them, for the layer-2 searches and maps.
#pragma once

#include "fdb-snapshot.h"
#include "lookup-tree.h"

#include <ovcore-classes-accesspoint.h>
#include <ovcore-classes-interface.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects.h>
#include <ovcore-topology-neighbors.h>
#include <ovsrv-wireless.h>
#include <ovsrvflags.h>

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>

constexpr uint16_t FDB_DYNAMIC = 3;
constexpr uint16_t FDB_STATIC = 5;

// The builders of such a world, for fixtures of any base: objects are
// inserted into the store of the process.
struct L2Builders
{
   // An address of the test's own: 02:00:00:<a>:<b>:<c>.
   static MacAddress Mac(uint8_t a, uint8_t b, uint8_t c)
   {
      uint8_t bytes[6] = {0x02, 0, 0, a, b, c};
      return MacAddress(bytes, 6);
   }

   static std::shared_ptr<Node> node(const wchar_t *name, uint64_t capabilities)
   {
      auto node = Insert(std::make_shared<Node>(name, InetAddress(), 0));
      node->setCapabilities(capabilities);
      return node;
   }

   static std::shared_ptr<Interface> port(const std::shared_ptr<Node> &owner, uint32_t ifIndex, const MacAddress &mac)
   {
      std::wstring name = std::wstring(owner->getName()) + L"/" + std::to_wstring(ifIndex);
      auto iface = std::make_shared<Interface>(name.c_str(), name.c_str(), name.c_str(), ifIndex, InetAddressList(), 6, 0);
      iface->setMacAddress(mac, false);
      NetObj::linkObjects(owner, iface);
      return Insert(iface);
   }

   static void neighbors(const std::shared_ptr<Node> &owner, std::initializer_list<LL_NEIGHBOR_INFO> relations)
   {
      auto list = std::make_shared<LinkLayerNeighbors>();
      for (const LL_NEIGHBOR_INFO &relation : relations)
         list->addConnection(relation);
      owner->setLinkLayerNeighbors(list);
   }

   static LL_NEIGHBOR_INFO relation(uint32_t ifLocal, const std::shared_ptr<NetObj> &peer, uint32_t ifRemote)
   {
      return LL_NEIGHBOR_INFO{ifLocal, ifRemote, peer->getId(), true, LL_PROTO_LLDP, false};
   }

   // One station on the radio rfIndex, for the access point apId (0: none).
   static void station(const std::shared_ptr<Node> &owner, const MacAddress &mac, uint32_t rfIndex, uint32_t apId = 0,
                       uint32_t clientNodeId = 0)
   {
      auto stations = new ObjectArray<WirelessStationInfo>(1, 1, Ownership::True);
      auto info = new WirelessStationInfo();
      memcpy(info->macAddr, mac.value(), 6);
      info->rfIndex = rfIndex;
      info->apObjectId = apId;
      info->nodeId = clientNodeId;
      wcscpy(info->ssid, L"lab");
      wcscpy(info->rfName, L"radio0");
      stations->add(info);
      owner->setWirelessStations(stations);
   }
};

class L2World : public testing::Test, protected L2Builders
{
 protected:
   void SetUp() override
   {
      SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
      Insert(std::make_shared<Zone>(0, L"default"));
   }
   void TearDown() override { ResetObjectStore(); }
};
