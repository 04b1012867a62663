// A zone: a part of the network whose addresses may overlap those of other
// zones, known by its UIN (not its object identifier). While zoning is on,
// each zone keeps its own indexes of nodes (primary address), interfaces
// (every address) and subnets (network address), and its proxy nodes reach
// into it.
//
// So far only what the global indexes and lookups use: the UIN, the three
// address indexes and the set of proxy node identifiers; the UIN and the
// proxies are stored ("zones", "zone_proxies").
//
// Thread-safety: the address indexes lock themselves; the proxy set has its
// own mutex.
#pragma once

#include "ovcore-inetaddr-index.h"
#include "ovcore-netobj.h"

#include <ovmutex.h>

#include <set>

class Interface;
class Node;
class ServerConsole;
class Subnet;

class Zone : public NetObj
{
 public:
   // The default zone before its load: identifier and UIN 0, "Default".
   Zone();
   Zone(int32_t uin, const wchar_t *name);

   int getObjectClass() const override { return OBJECT_ZONE; }
   int32_t getUIN() const { return m_uin; }

   bool saveToDatabase(db_handle_t *hdb) override;
   bool deleteFromDatabase(db_handle_t *hdb) override;
   // The built-in default zone (identifier 4) loads without stored rows.
   bool loadFromDatabase(db_handle_t *hdb, uint32_t id, db_statement_t **preparedStatements) override;

   void addToIndex(const std::shared_ptr<Node> &node);
   void addToIndex(const std::shared_ptr<Interface> &iface);
   void addToIndex(const std::shared_ptr<Subnet> &subnet);
   void removeFromIndex(const Node &node);
   void removeFromIndex(const Interface &iface);
   void removeFromIndex(const Subnet &subnet);
   void updateInterfaceIndex(const InetAddress &oldAddress, const InetAddress &newAddress, const std::shared_ptr<Interface> &iface);
   void updateNodeIndex(const InetAddress &oldAddress, const InetAddress &newAddress, const std::shared_ptr<Node> &node);

   std::shared_ptr<Node> getNodeByAddr(const InetAddress &address);
   std::shared_ptr<Interface> getInterfaceByAddr(const InetAddress &address);
   std::shared_ptr<Subnet> getSubnetByAddr(const InetAddress &address);
   // callback(subnet, context) for every subnet of the zone, under the
   // index's read lock.
   void forEachSubnet(void (*callback)(const InetAddress &, NetObj *, void *), void *context);

   void addProxyNode(uint32_t nodeId);
   bool isProxyNode(uint32_t nodeId) const;
   // A proxy to serve the object; 0 when the zone has none. Proxies have no
   // health or load yet, so this is the one with the lowest identifier.
   uint32_t getAvailableProxyNodeId(const NetObj *object) const;
   std::set<uint32_t> getProxyNodeIds() const;
   // The proxies in ascending order of node identifier, for the object dump.
   void dumpState(ServerConsole *console) const;

 private:
   int32_t m_uin;
   InetAddressIndex m_idxNodeByAddr;
   InetAddressIndex m_idxInterfaceByAddr;
   InetAddressIndex m_idxSubnetByAddr;
   mutable Mutex m_proxyLock;
   std::set<uint32_t> m_proxyNodeIds;
};
