// A network interface of a node: its addresses, hardware address and the
// flags that keep it out of topology.
//
// So far only what the global indexes, lookups and the MAC address
// database use, and the speed and utilization that its traffic items keep
// (in memory only); the parent node is the node given at construction. The
// node, hardware address, description and addresses are stored
// ("interfaces", "interface_address_list"); a loaded interface takes its
// zone from its node and links under it after the tree load.
//
// Thread-safety: fields are read and written under the object's mutex;
// getIpAddressList returns a copy.
#pragma once

#include "ovcore-netobj.h"

#include <ovinetaddr.h>
#include <ovmacaddr.h>
#include <ovsrvndd.h>
#include <ovstring.h>

class Node;

// Interface flags (object flags).
#define IF_EXCLUDE_FROM_TOPOLOGY 0x00000004
#define IF_LOOPBACK 0x00000008

class Interface : public NetObj
{
 public:
   Interface();
   Interface(const wchar_t *name, uint32_t parentNodeId, int32_t zoneUIN);

   int getObjectClass() const override { return OBJECT_INTERFACE; }
   int32_t getZoneUIN() const override { return m_zoneUIN; }

   std::shared_ptr<Node> getParentNode() const;
   uint32_t getParentNodeId() const { return m_parentNodeId; }

   InetAddressList getIpAddressList() const;
   void addIpAddress(const InetAddress &address);
   // Replaces the address (or, when it is not in the list, adds it) and
   // moves the interface in the address index.
   void setIpAddress(const InetAddress &oldAddress, const InetAddress &newAddress);

   MacAddress getMacAddress() const;
   void setMacAddress(const MacAddress &address);
   String getDescription() const;
   void setDescription(const wchar_t *description);
   uint32_t getFlags() const;
   void setFlags(uint32_t flags);
   // Excluded by flag, or a loopback interface.
   bool isExcludedFromTopology() const;
   uint32_t getIfIndex() const;
   void setIfIndex(uint32_t ifIndex);
   bool isPhysicalPort() const;
   InterfacePhysicalLocation getPhysicalLocation() const;
   // A port with its place in the device; other interfaces are not physical.
   void setPhysicalPort(const InterfacePhysicalLocation &location);
   // Bits per second; 0 when not known.
   uint64_t getSpeed() const;
   void setSpeed(uint64_t speed);
   // Traffic as tenths of a percent of the speed (0 to 1000), -1 when not
   // known; written from the interface's traffic items.
   int16_t getInboundUtilization() const;
   void setInboundUtilization(int16_t utilization);
   int16_t getOutboundUtilization() const;
   void setOutboundUtilization(int16_t utilization);

   // The states kept across the maintenance of a target: until interfaces
   // keep states of their own, there is nothing to save or announce.
   void saveStateBeforeMaintenance(uint32_t) {}
   void generateEventsAfterMaintenace(uint32_t) {}

   bool saveToDatabase(db_handle_t *hdb) override;
   bool deleteFromDatabase(db_handle_t *hdb) override;
   bool loadFromDatabase(db_handle_t *hdb, uint32_t id, db_statement_t **preparedStatements) override;
   void postLoad() override;

 private:
   bool saveAddresses(db_handle_t *hdb);

   uint32_t m_parentNodeId = 0;
   int32_t m_zoneUIN = 0;
   InetAddressList m_ipAddressList;
   MacAddress m_macAddress;
   String m_description;
   uint32_t m_ifIndex = 0;
   bool m_isPhysicalPort = false;
   InterfacePhysicalLocation m_physicalLocation;
   uint64_t m_speed = 0;
   int16_t m_inboundUtilization = -1;
   int16_t m_outboundUtilization = -1;
};
