// The LLDP local port table of a device: which port number and port ID
// stand for which of the node's interfaces. LLDP-V2-MIB devices may report
// the same ports in both MIBs; the two walks fill one list.
#include "ovcore-classes-interface.h"
#include "ovcore-nodes-lldp.h"
#include "ovcore-nodes-node.h"
#include "ovcore-topology-lldp.h"

#include <ovlog.h>
#include <ovmacaddr.h>
#include <ovsnmp-codes.h>
#include <ovsnmp-pdu.h>
#include <ovsnmp-request.h>
#include <ovsnmp-transport.h>
#include <ovsnmp-variable.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <string>

#define LLDP_TAG L"topology.lldp"
#define LLDP_PORT_ERROR_TEXT L"###error###"
#define LLDP_PORT_ID_INTERFACE_ALIAS 1
#define LLDP_PORT_ID_MAC_ADDRESS 3
#define LLDP_PORT_ID_INTERFACE_NAME 5

static uint32_t InterfaceIndex(const std::shared_ptr<Interface> &iface)
{
   return (iface != nullptr) ? iface->getIfIndex() : 0;
}

// The MAC address a port ID of subtype macAddress holds: 17 bytes are its
// text form, other lengths its bytes.
static MacAddress PortMacAddress(const LLDP_LOCAL_PORT_INFO &port)
{
   if (port.localIdLength == 17)
   {
      char text[18];
      memcpy(text, port.localId, 17);
      text[17] = 0;
      return MacAddress::parse(text);
   }
   return MacAddress(port.localId, std::min<size_t>(port.localIdLength, 8));
}

// A port ID of a textual subtype, at most 127 characters of ISO-8859-1.
static std::wstring PortIdText(const LLDP_LOCAL_PORT_INFO &port)
{
   size_t length = std::min<size_t>(port.localIdLength, 127);
   return std::wstring(port.localId, port.localId + length);
}

static uint32_t ResolveInterfaceIndex(const Node &node, const LLDP_LOCAL_PORT_INFO &port)
{
   if (port.localIdSubtype == LLDP_PORT_ID_INTERFACE_NAME)
   {
      std::wstring name = PortIdText(port);
      std::shared_ptr<Interface> iface = node.findInterfaceByName(name.c_str());
      return InterfaceIndex((iface != nullptr) ? iface : node.findInterfaceByAlias(name.c_str()));
   }
   if (port.localIdSubtype == LLDP_PORT_ID_MAC_ADDRESS)
   {
      MacAddress mac = PortMacAddress(port);
      return mac.isValid() ? InterfaceIndex(node.findInterfaceByMAC(mac)) : 0;
   }
   if (port.localIdSubtype == LLDP_PORT_ID_INTERFACE_ALIAS)
      return InterfaceIndex(node.findInterfaceByAlias(PortIdText(port).c_str()));
   return 0;
}

// Description and subtype of the port, by one GET of the same instance in
// columns 4 and 2; a failed request marks the description.
static void ReadPortDescriptionAndSubtype(SNMP_Transport *transport, const SNMP_ObjectId &portIdOid, LLDP_LOCAL_PORT_INFO *port)
{
   SNMP_PDU request(SNMP_GET_REQUEST, SnmpNewRequestId(), transport->getSnmpVersion());
   SNMP_ObjectId oid = portIdOid;
   size_t column = oid.length() - 2;
   oid.changeElement(column, 4);
   request.bindVariable(new SNMP_Variable(oid));
   oid.changeElement(column, 2);
   request.bindVariable(new SNMP_Variable(oid));
   SNMP_PDU *response = nullptr;
   uint32_t rc = transport->doRequest(&request, &response);
   std::unique_ptr<SNMP_PDU> answer(response);
   if ((rc == SNMP_ERR_SUCCESS) && (answer->getErrorCode() != SNMP_PDU_ERR_SUCCESS))
      rc = SNMP_ERR_AGENT;
   if (rc != SNMP_ERR_SUCCESS)
   {
      wcscpy(port->ifDescr, LLDP_PORT_ERROR_TEXT);
      ovlog_debug_tag(LLDP_TAG, 5, L"PortLocalInfoHandler: failed SNMP request for port information (%ls)", SnmpGetErrorText(rc));
      return;
   }
   if (answer->getNumVariables() < 2)
      return;
   answer->getVariable(0)->getValueAsString(port->ifDescr, sizeof(port->ifDescr) / sizeof(wchar_t));
   port->localIdSubtype = answer->getVariable(1)->getValueAsUInt();
}

// A port already listed keeps its readable description and takes only a
// resolved interface index; one whose description could not be read is
// replaced.
static void MergeLLDPLocalPort(ObjectArray<LLDP_LOCAL_PORT_INFO> *ports, LLDP_LOCAL_PORT_INFO *port)
{
   for (int i = 0; i < ports->size(); i++)
   {
      LLDP_LOCAL_PORT_INFO *existing = ports->get(i);
      if (existing->portNumber != port->portNumber)
         continue;
      if (wcscmp(existing->ifDescr, LLDP_PORT_ERROR_TEXT) == 0)
      {
         ports->set(i, port);
         return;
      }
      if (port->ifIndex != 0)
         existing->ifIndex = port->ifIndex;
      delete port;
      return;
   }
   ports->add(port);
}

static uint32_t PortLocalInfoHandler(SNMP_Variable *variable, SNMP_Transport *transport, const Node &node,
                                     ObjectArray<LLDP_LOCAL_PORT_INFO> *ports)
{
   auto port = new LLDP_LOCAL_PORT_INFO();
   const SNMP_ObjectId &oid = variable->getName();
   port->portNumber = (oid.length() > 0) ? oid.getLastElement() : 0;
   port->localIdLength = variable->getRawValue(port->localId, sizeof(port->localId));
   ReadPortDescriptionAndSubtype(transport, oid, port);
   port->ifIndex = ResolveInterfaceIndex(node, *port);
   MergeLLDPLocalPort(ports, port);
   return SNMP_ERR_SUCCESS;
}

static void LogLocalPorts(const Node &node, const ObjectArray<LLDP_LOCAL_PORT_INFO> &ports)
{
   if (ovlog_get_debug_level_tag(LLDP_TAG) <= 5)
      return;
   ovlog_debug_tag(LLDP_TAG, 6, L"GetLLDPLocalPortInfo(%ls [%u]): %d ports", node.getName(), node.getId(), ports.size());
   for (int i = 0; i < ports.size(); i++)
   {
      const LLDP_LOCAL_PORT_INFO *port = ports.get(i);
      String id = String::toString(port->localId, std::min<size_t>(port->localIdLength, 255));
      ovlog_debug_tag(LLDP_TAG, 6, L"GetLLDPLocalPortInfo(%ls [%u]): port=%u, idSubType=%ls(%u), idLen=%d, id=%ls, ifDescr=\"%ls\"",
                      node.getName(), node.getId(), port->portNumber, LLDPPortIdSubtypeName(port->localIdSubtype), port->localIdSubtype,
                      static_cast<int>(port->localIdLength), id.cstr(), port->ifDescr);
   }
}

ObjectArray<LLDP_LOCAL_PORT_INFO> *GetLLDPLocalPortInfo(const Node &node, SNMP_Transport *transport)
{
   ovlog_debug_tag(LLDP_TAG, 5, L"Reading LLDP local port information from node %ls [%u]", node.getName(), node.getId());
   auto ports = new ObjectArray<LLDP_LOCAL_PORT_INFO>(64, 64, Ownership::True);
   auto handler = [transport, &node, ports](SNMP_Variable *variable) { return PortLocalInfoHandler(variable, transport, node, ports); };
   bool read = SnmpWalk(transport, L".1.0.8802.1.1.2.1.3.7.1.3", handler) == SNMP_ERR_SUCCESS;
   if (node.getCapabilities() & NC_LLDP_V2_MIB)
      read |= SnmpWalk(transport, L".1.3.111.2.802.1.1.13.1.3.7.1.3", handler) == SNMP_ERR_SUCCESS;
   if (!read)
   {
      delete ports;
      return nullptr;
   }
   LogLocalPorts(node, *ports);
   return ports;
}
