// The script classes "DiscoveredNode" and "DiscoveredInterface": read-only
// views of a discovered device and its interfaces for the discovery
// filter script, and the agent queries it may make of the device.
#include "ovcore-nodes-discovered-node-class.h"

#include "ovcore-classes-zone.h"
#include "ovcore-comm-agent-connection.h"
#include "ovcore-objects-lookup-address.h"

#include <ovmacaddr.h>
#include <ovsl-array.h>
#include <ovsl-errors.h>
#include <ovsl-netclasses.h>
#include <ovsl-table.h>
#include <ovsl-vm.h>
#include <ovsrv-agent-errors.h>
#include <ovsrvflags.h>
#include <ovstrlist.h>

// Lets a discovery filter script read what the probe found and ask the device's agent for more.
// Both classes answer attribute reads through getTableAttribute from a static table of names and
// reader functions, which work on the DiscoveryFilterData or InterfaceInfo behind the script
// object. The interfaces attribute of the first class creates objects of the second. The dnsName
// reader does a lookup on first use and stores it in that data, and the agent methods use the
// connection kept there.
OVSL_DiscoveredNodeClass g_ovslDiscoveredNodeClass;
OVSL_DiscoveredInterfaceClass g_ovslDiscoveredInterfaceClass;

namespace
{
using DiscoveredData = DiscoveryFilterData;

// Through a proxy of the zone when zoning is on, else by the server; a
// failed lookup is remembered so that it is not retried.
void ResolveDiscoveredDnsName(DiscoveredData *data)
{
   data->dnsNameResolved = true;
   data->dnsName[0] = 0;
   // Zone 0 is looked up by the server itself even with zoning on. Another zone has no fallback to
   // the server: a missing zone, no proxy connection or a failed query all leave the name empty.
   if (IsServerFlagSet(AF_ENABLE_ZONING) && (data->zoneUIN != 0))
   {
      std::shared_ptr<Zone> zone = FindZoneByUIN(data->zoneUIN);
      std::shared_ptr<AgentConnection> proxy = (zone != nullptr) ? zone->acquireConnectionToProxy(false) : nullptr;
      if ((proxy == nullptr) || (proxy->getHostByAddr(data->ipAddr, data->dnsName, 256) == nullptr))
         data->dnsName[0] = 0;
   }
   else if (data->ipAddr.getHostByAddr(data->dnsName, 256) == nullptr)
   {
      data->dnsName[0] = 0;
   }
}

// Looks the name up at the first read and keeps it in data, so a script that reads dnsName twice
// causes one lookup. An empty name comes out as a null value.
OVSL_Value *DiscoveredDnsName(const DiscoveredData &data, OVSL_VM *vm)
{
   // Readers receive the data as const, but the cached name has to be written. The object itself
   // is not const: createObject takes a plain pointer to it.
   auto &mutableData = const_cast<DiscoveredData &>(data);
   if (!mutableData.dnsNameResolved)
      ResolveDiscoveredDnsName(&mutableData);
   return (data.dnsName[0] != 0) ? vm->createValue(data.dnsName) : vm->createValue();
}

// Without an interface list the result is an empty array, so a script can loop over it with no
// null test. The elements are made from pointers into ifList, so the list has to outlive them.
OVSL_Value *DiscoveredInterfaces(const DiscoveredData &data, OVSL_VM *vm)
{
   auto interfaces = new OVSL_Array(vm);
   for (int i = 0; (data.ifList != nullptr) && (i < data.ifList->size()); i++)
      interfaces->append(vm->createObjectValue(&g_ovslDiscoveredInterfaceClass, data.ifList->get(i)));
   return vm->createValue(interfaces);
}

// Gives 1 or 0 rather than the masked bits: for a flag whose bit is worth 8, the script would
// otherwise see 8.
OVSL_Value *DeviceFlag(const DiscoveredData &data, OVSL_VM *vm, uint32_t flag)
{
   return vm->createValue(static_cast<int32_t>((data.flags & flag) ? 1 : 0));
}

// A zone UIN that finds no zone gives a null value, not an error.
OVSL_Value *DiscoveredZone(const DiscoveredData &data, OVSL_VM *vm)
{
   std::shared_ptr<::Zone> zone = FindZoneByUIN(data.zoneUIN);
   return (zone != nullptr) ? zone->createOVSLObject(vm) : vm->createValue();
}

// The names stand in alphabetical order. The address is offered twice, as text by ipAddr and as an
// object by ipAddress; netMask is the number of mask bits, 24 for a /24 address, not a dotted
// mask.
const OVSL_AttributeReader<DiscoveredData> s_discoveredNodeAttributes[] = {
    {"agentVersion", [](const DiscoveredData &d, OVSL_VM *vm) { return vm->createValue(d.agentVersion); }},
    {"dnsName", DiscoveredDnsName},
    {"interfaces", DiscoveredInterfaces},
    {"ipAddr", [](const DiscoveredData &d, OVSL_VM *vm) { return vm->createValue(d.ipAddr.toString().cstr()); }},
    {"ipAddress", [](const DiscoveredData &d, OVSL_VM *vm) { return OVSL_InetAddressClass::createObject(vm, d.ipAddr); }},
    {"isAgent", [](const DiscoveredData &d, OVSL_VM *vm) { return DeviceFlag(d, vm, DNF_AGENT); }},
    {"isBridge", [](const DiscoveredData &d, OVSL_VM *vm) { return DeviceFlag(d, vm, DNF_BRIDGE); }},
    {"isCDP", [](const DiscoveredData &d, OVSL_VM *vm) { return DeviceFlag(d, vm, DNF_CDP); }},
    {"isLLDP", [](const DiscoveredData &d, OVSL_VM *vm) { return DeviceFlag(d, vm, DNF_LLDP); }},
    {"isPrinter", [](const DiscoveredData &d, OVSL_VM *vm) { return DeviceFlag(d, vm, DNF_PRINTER); }},
    {"isRouter", [](const DiscoveredData &d, OVSL_VM *vm) { return DeviceFlag(d, vm, DNF_ROUTER); }},
    {"isSNMP", [](const DiscoveredData &d, OVSL_VM *vm) { return DeviceFlag(d, vm, DNF_SNMP); }},
    {"isSONMP", [](const DiscoveredData &d, OVSL_VM *vm) { return DeviceFlag(d, vm, DNF_SONMP); }},
    {"isSSH", [](const DiscoveredData &d, OVSL_VM *vm) { return DeviceFlag(d, vm, DNF_SSH); }},
    {"netMask", [](const DiscoveredData &d, OVSL_VM *vm) { return vm->createValue(static_cast<int32_t>(d.ipAddr.getMaskBits())); }},
    {"platformName", [](const DiscoveredData &d, OVSL_VM *vm) { return vm->createValue(d.platformName); }},
    {"snmpOID",
     [](const DiscoveredData &d, OVSL_VM *vm)
     {
        wchar_t text[640];
        return vm->createValue(d.snmpObjectId.toString(text, 640));
     }},
    {"snmpVersion", [](const DiscoveredData &d, OVSL_VM *vm) { return vm->createValue(static_cast<int32_t>(d.snmpVersion)); }},
    {"subnet", [](const DiscoveredData &d, OVSL_VM *vm) { return vm->createValue(d.ipAddr.getSubnetAddress().toString().cstr()); }},
    {"zone", DiscoveredZone},
    {"zoneUIN", [](const DiscoveredData &d, OVSL_VM *vm) { return vm->createValue(d.zoneUIN); }},
};

// Each address becomes an object of its own; an interface without addresses gives an empty array.
OVSL_Value *InterfaceAddresses(const InterfaceInfo &iface, OVSL_VM *vm)
{
   auto addresses = new OVSL_Array(vm);
   for (int i = 0; i < iface.ipAddrList.size(); i++)
      addresses->append(OVSL_InetAddressClass::createObject(vm, iface.ipAddrList.get(i)));
   return vm->createValue(addresses);
}

// The chassis, module, pic and port attributes are read from the nested location, not from
// InterfaceInfo itself.
const OVSL_AttributeReader<InterfaceInfo> s_discoveredInterfaceAttributes[] = {
    {"alias", [](const InterfaceInfo &i, OVSL_VM *vm) { return vm->createValue(i.alias); }},
    {"chassis", [](const InterfaceInfo &i, OVSL_VM *vm) { return vm->createValue(i.location.chassis); }},
    {"description", [](const InterfaceInfo &i, OVSL_VM *vm) { return vm->createValue(i.description); }},
    {"index", [](const InterfaceInfo &i, OVSL_VM *vm) { return vm->createValue(i.index); }},
    {"ipAddressList", InterfaceAddresses},
    {"isPhysicalPort", [](const InterfaceInfo &i, OVSL_VM *vm) { return vm->createValue(i.isPhysicalPort); }},
    {"macAddr",
     [](const InterfaceInfo &i, OVSL_VM *vm)
     {
        wchar_t text[64];
        return vm->createValue(MACToStr(i.macAddr, text));
     }},
    {"module", [](const InterfaceInfo &i, OVSL_VM *vm) { return vm->createValue(i.location.module); }},
    {"mtu", [](const InterfaceInfo &i, OVSL_VM *vm) { return vm->createValue(i.mtu); }},
    {"name", [](const InterfaceInfo &i, OVSL_VM *vm) { return vm->createValue(i.name); }},
    {"pic", [](const InterfaceInfo &i, OVSL_VM *vm) { return vm->createValue(i.location.pic); }},
    {"port", [](const InterfaceInfo &i, OVSL_VM *vm) { return vm->createValue(i.location.port); }},
    {"speed", [](const InterfaceInfo &i, OVSL_VM *vm) { return vm->createValue(i.speed); }},
    {"type", [](const InterfaceInfo &i, OVSL_VM *vm) { return vm->createValue(i.type); }},
};

// The connection of the agent probe, when the argument names what to read.
int AgentQuery(OVSL_Object *object, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm, AgentConnectionEx **connection)
{
   // A non-string argument is a script error, whereas a device without an agent connection is not:
   // the method then succeeds with a null value.
   if (!argv[0]->isString())
      return OVSL_ERR_NOT_STRING;
   *connection = static_cast<const DiscoveredData *>(object->getData())->agentConnection.get();
   // With no connection the result is already complete here, so callers have to test the
   // connection as well as the code before going on.
   if (*connection == nullptr)
      *result = vm->createValue();
   return OVSL_ERR_SUCCESS;
}

// The script sees the same null value when there is no agent connection and when the agent does
// not deliver the parameter; both return success.
int ReadAgentParameter(OVSL_Object *object, int, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   AgentConnectionEx *connection = nullptr;
   int rc = AgentQuery(object, argv, result, vm, &connection);
   if ((rc != OVSL_ERR_SUCCESS) || (connection == nullptr))
      return rc;
   wchar_t value[256];
   *result = (connection->getParameter(argv[0]->getValueAsCString(), value, 256) == ERR_SUCCESS) ? vm->createValue(value)
                                                                                                  : vm->createValue();
   return OVSL_ERR_SUCCESS;
}

int ReadAgentList(OVSL_Object *object, int, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   AgentConnectionEx *connection = nullptr;
   int rc = AgentQuery(object, argv, result, vm, &connection);
   if ((rc != OVSL_ERR_SUCCESS) || (connection == nullptr))
      return rc;
   StringList *list = nullptr;
   if (connection->getList(argv[0]->getValueAsCString(), &list) != ERR_SUCCESS)
   {
      *result = vm->createValue();
      return OVSL_ERR_SUCCESS;
   }
   // Takes over the list that getList handed out, so it is freed on return.
   std::unique_ptr<StringList> owned(list);
   auto values = new OVSL_Array(vm);
   for (int i = 0; i < owned->size(); i++)
      values->append(vm->createValue(owned->get(i)));
   *result = vm->createValue(values);
   return OVSL_ERR_SUCCESS;
}

int ReadAgentTable(OVSL_Object *object, int, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   AgentConnectionEx *connection = nullptr;
   int rc = AgentQuery(object, argv, result, vm, &connection);
   if ((rc != OVSL_ERR_SUCCESS) || (connection == nullptr))
      return rc;
   // On success the shared pointer takes the table over for the script value made from it, so it
   // must not be deleted here.
   Table *table = nullptr;
   *result = (connection->getTable(argv[0]->getValueAsCString(), &table) == ERR_SUCCESS)
                 ? OVSL_TableClass::createValue(vm, std::shared_ptr<Table>(table))
                 : vm->createValue();
   return OVSL_ERR_SUCCESS;
}
} // namespace

// Each method is registered with one argument, and the functions above read argv[0] without
// looking at the count they are passed.
OVSL_DiscoveredNodeClass::OVSL_DiscoveredNodeClass()
{
   setName(L"DiscoveredNode");
   m_methods.emplace(OVSL_Identifier("readAgentParameter"), OVSL_ExtMethod{ReadAgentParameter, 1});
   m_methods.emplace(OVSL_Identifier("readAgentList"), OVSL_ExtMethod{ReadAgentList, 1});
   m_methods.emplace(OVSL_Identifier("readAgentTable"), OVSL_ExtMethod{ReadAgentTable, 1});
}

OVSL_Value *OVSL_DiscoveredNodeClass::getAttr(OVSL_Object *object, const OVSL_Identifier &name)
{
   return getTableAttribute(object, name, s_discoveredNodeAttributes);
}

// AgentQuery casts the object's data back to DiscoveryFilterData, so this class may wrap nothing
// else. The data is not just read: the first use of dnsName writes to it.
OVSL_Value *OVSL_DiscoveredNodeClass::createObject(OVSL_VM *vm, DiscoveryFilterData *data)
{
   return vm->createObjectValue(this, data);
}

// Registers no methods: a script can only read attributes of an interface.
OVSL_DiscoveredInterfaceClass::OVSL_DiscoveredInterfaceClass()
{
   setName(L"DiscoveredInterface");
}

OVSL_Value *OVSL_DiscoveredInterfaceClass::getAttr(OVSL_Object *object, const OVSL_Identifier &name)
{
   return getTableAttribute(object, name, s_discoveredInterfaceAttributes);
}
