// VLANs of a device and their member ports, by port number or physical location, and their
// client message and JSON forms.
#include "ovsrv-vlan.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovjson.h>

#include <cwchar>

// Keeps VLANs with their member ports and writes them out as message fields or JSON. A port enters
// a VLAN through add, keyed by port number or by physical location, and resolvePort later gives
// the entry its location, interface index and object. VlanList looks a VLAN up by identifier
// before it adds a port, and ignores the call when there is none. For messages, each VLAN returns
// the next free field identifier, which the list passes on to the following VLAN.
VlanInfo::VlanInfo(int32_t vlanId, int32_t portRefMode, const wchar_t *name)
   : m_vlanId(vlanId), m_name(MemCopyStringW(name)), m_portRefMode(portRefMode), m_nodeId(0), m_ports(0, 16)
{
}

// The copy belongs to the given node, not to the source's. It needs a name of its own because each
// destructor frees m_name.
VlanInfo::VlanInfo(const VlanInfo &src, uint32_t nodeId)
   : m_vlanId(src.m_vlanId), m_name(MemCopyStringW(src.m_name)), m_portRefMode(src.m_portRefMode), m_nodeId(nodeId),
     m_ports(src.m_ports.getBuffer(), src.m_ports.size())
{
}

VlanInfo::~VlanInfo()
{
   MemFree(m_name);
}

// Points at the entry inside m_ports, so callers change it in place.
VlanPortInfo *VlanInfo::findPort(uint32_t portId)
{
   for (VlanPortInfo &port : m_ports)
      if (port.portId == portId)
         return &port;
   return nullptr;
}

VlanPortInfo *VlanInfo::findPort(const InterfacePhysicalLocation &location)
{
   for (VlanPortInfo &port : m_ports)
      if (port.location.equals(location))
         return &port;
   return nullptr;
}

void VlanInfo::add(uint32_t portId, bool flag)
{
   // A port is listed once: adding 7 with true and then 7 with false leaves one entry whose flag
   // is false.
   VlanPortInfo *port = findPort(portId);
   if (port == nullptr)
   {
      port = m_ports.addPlaceholder();
      port->portId = portId;
   }
   port->flag = flag;
}

void VlanInfo::add(const InterfacePhysicalLocation &location, bool flag)
{
   // The location is the key here, so this also finds an entry that got the same location from
   // resolvePort.
   VlanPortInfo *port = findPort(location);
   if (port == nullptr)
   {
      port = m_ports.addPlaceholder();
      port->location = location;
   }
   port->flag = flag;
}

void VlanInfo::resolvePort(int index, const InterfacePhysicalLocation &location, uint32_t ifIndex, uint32_t objectId)
{
   VlanPortInfo *port = m_ports.get(index);
   // An index without an entry is ignored. For a valid one, portId and flag keep their values.
   if (port == nullptr)
      return;
   port->location = location;
   port->ifIndex = ifIndex;
   port->objectId = objectId;
}

uint32_t VlanInfo::fillMessage(OVCPMessage *msg, uint32_t fieldId) const
{
   msg->setField(fieldId++, static_cast<int16_t>(m_vlanId));
   // The name keeps its identifier even when it is not written, so readers
   // find every later field at the same place.
   if (m_name != nullptr)
      msg->setField(fieldId, m_name);
   fieldId++;
   msg->setField(fieldId++, static_cast<int32_t>(m_ports.size()));
   // Each port takes six fields, and readers depend on this order. With two ports and a first
   // identifier of 100, the count is at 102, the ports fill 103 to 114, and 115 is returned.
   for (const VlanPortInfo &port : m_ports)
   {
      msg->setField(fieldId++, port.ifIndex);
      msg->setField(fieldId++, port.objectId);
      msg->setField(fieldId++, port.location.chassis);
      msg->setField(fieldId++, port.location.module);
      msg->setField(fieldId++, port.location.pic);
      msg->setField(fieldId++, port.location.port);
   }
   return fieldId;
}

static json_t *PhysicalLocationToJson(const InterfacePhysicalLocation &location)
{
   json_t *json = json_object();
   json_object_set_new(json, "chassis", json_integer(location.chassis));
   json_object_set_new(json, "module", json_integer(location.module));
   json_object_set_new(json, "pic", json_integer(location.pic));
   json_object_set_new(json, "port", json_integer(location.port));
   return json;
}

json_t *VlanInfo::toJson() const
{
   json_t *ports = json_array();
   for (const VlanPortInfo &port : m_ports)
   {
      json_t *json = json_object();
      json_object_set_new(json, "ifIndex", json_integer(port.ifIndex));
      json_object_set_new(json, "objectId", json_integer(port.objectId));
      json_object_set_new(json, "physicalLocation", PhysicalLocationToJson(port.location));
      json_array_append_new(ports, json);
   }
   json_t *json = json_object();
   json_object_set_new(json, "id", json_integer(m_vlanId));
   json_object_set_new(json, "name", json_string_w(m_name));
   // The _new calls take over the references, so only the outer object is left for the caller to
   // release.
   json_object_set_new(json, "ports", ports);
   return json;
}

VlanList::VlanList(int initialCapacity) : m_vlans(initialCapacity, 32, Ownership::True), m_data(nullptr)
{
}

VlanInfo *VlanList::findById(int vlanId) const
{
   return m_vlans.findElement([vlanId](VlanInfo *vlan) { return vlan->getVlanId() == vlanId; });
}

VlanInfo *VlanList::findByName(const wchar_t *name) const
{
   // VLANs without a name are passed over, since wcscasecmp needs two real strings.
   return m_vlans.findElement(
      [name](VlanInfo *vlan) { return vlan->getName() != nullptr && wcscasecmp(vlan->getName(), name) == 0; });
}

void VlanList::addMemberPort(int vlanId, uint32_t portId, bool flag)
{
   VlanInfo *vlan = findById(vlanId);
   if (vlan != nullptr)
      vlan->add(portId, flag);
}

void VlanList::addMemberPort(int vlanId, const InterfacePhysicalLocation &location, bool flag)
{
   VlanInfo *vlan = findById(vlanId);
   if (vlan != nullptr)
      vlan->add(location, flag);
}

void VlanList::fillMessage(OVCPMessage *msg) const
{
   msg->setField(VID_NUM_VLANS, static_cast<int32_t>(m_vlans.size()));
   uint32_t fieldId = VID_LIST_BASE;
   // The blocks vary in length with the number of ports, so a VLAN's start is known only from the
   // value returned by the one before it.
   for (const VlanInfo *vlan : m_vlans)
      fieldId = vlan->fillMessage(msg, fieldId);
}
