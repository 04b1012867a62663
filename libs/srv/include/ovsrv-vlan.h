// The VLANs a device driver found on a device, each with its member ports.
// A driver builds the list; the server core then resolves every member port
// to an interface of the node and sends the list to clients or as JSON.
//
// A VLAN names its member ports in one way, its port reference mode: by
// interface index or bridge port number (portId), or by physical location.
//
// Not thread-safe: one driver call builds a list, its owner locks after that.
#pragma once

#include "ovsrvndd.h"

typedef struct json_t json_t;
class OVCPMessage;

#define VLAN_PRM_IFINDEX 0
#define VLAN_PRM_PHYLOC  1
#define VLAN_PRM_BPORT   2

struct VlanPortInfo
{
   uint32_t portId;   // by the VLAN's port reference mode; 0 when given by location
   uint32_t objectId; // interface object, 0 until resolved
   uint32_t ifIndex;  // 0 until resolved
   InterfacePhysicalLocation location;
   bool flag;         // set by the driver on every add; never sent
};

class VlanInfo
{
   int32_t m_vlanId;
   wchar_t *m_name;
   int32_t m_portRefMode;
   uint32_t m_nodeId;
   StructArray<VlanPortInfo> m_ports;

   VlanPortInfo *findPort(uint32_t portId);
   VlanPortInfo *findPort(const InterfacePhysicalLocation &location);

 public:
   // The name may be null; it is copied.
   VlanInfo(int32_t vlanId, int32_t portRefMode, const wchar_t *name = nullptr);
   // A copy of the VLAN for the given node.
   VlanInfo(const VlanInfo &src, uint32_t nodeId);
   VlanInfo(const VlanInfo &) = delete;
   VlanInfo &operator=(const VlanInfo &) = delete;
   ~VlanInfo();

   int32_t getVlanId() const { return m_vlanId; }
   const wchar_t *getName() const { return m_name; }
   int32_t getPortReferenceMode() const { return m_portRefMode; }
   uint32_t getNodeId() const { return m_nodeId; }
   int getNumPorts() const { return m_ports.size(); }
   const VlanPortInfo *getPort(int index) const { return m_ports.get(index); }

   // A port already present keeps its place and takes only the new flag.
   void add(uint32_t portId, bool flag);
   void add(const InterfacePhysicalLocation &location, bool flag);
   // An index outside the ports is ignored.
   void resolvePort(int index, const InterfacePhysicalLocation &location, uint32_t ifIndex, uint32_t objectId);

   // Writes from fieldId on and returns the next free identifier.
   uint32_t fillMessage(OVCPMessage *msg, uint32_t fieldId) const;
   // New reference for the caller.
   json_t *toJson() const;
};

class VlanList
{
   ObjectArray<VlanInfo> m_vlans;
   void *m_data;

 public:
   explicit VlanList(int initialCapacity = 32);

   // The list takes the VLAN; returns its index.
   int add(VlanInfo *vlan) { return m_vlans.add(vlan); }
   int size() const { return m_vlans.size(); }
   VlanInfo *get(int index) const { return m_vlans.get(index); }
   // First match, null when absent; names compare without regard to case.
   VlanInfo *findById(int vlanId) const;
   VlanInfo *findByName(const wchar_t *name) const;

   // Ignored when the list has no VLAN with that identifier.
   void addMemberPort(int vlanId, uint32_t portId, bool flag);
   void addMemberPort(int vlanId, const InterfacePhysicalLocation &location, bool flag);

   void fillMessage(OVCPMessage *msg) const;

   // For the driver's own use while it builds the list; not owned.
   void *getData() const { return m_data; }
   void setData(void *data) { m_data = data; }
};
