// The generic driver's interface list over SNMP: indexes from ifTable and ifXTable, each
// interface's names, type, MTU, speed and MAC address, then its addresses and their prefixes.
#include "ndd-generic.h"

#include <ovlog.h>
#include <ovsrvndd.h>
#include <ovtext.h>

#include <cstring>

namespace
{
const uint32_t OID_IF_NUMBER[] = {1, 3, 6, 1, 2, 1, 2, 1, 0};
const uint32_t OID_IF_INDEX[] = {1, 3, 6, 1, 2, 1, 2, 2, 1, 1};
const uint32_t OID_IF_NAME[] = {1, 3, 6, 1, 2, 1, 31, 1, 1, 1, 1};
const SNMP_ObjectId IF_DESCR{1, 3, 6, 1, 2, 1, 2, 2, 1, 2};
const SNMP_ObjectId IF_TYPE{1, 3, 6, 1, 2, 1, 2, 2, 1, 3};
const SNMP_ObjectId IF_MTU{1, 3, 6, 1, 2, 1, 2, 2, 1, 4};
const SNMP_ObjectId IF_PHYS_ADDRESS{1, 3, 6, 1, 2, 1, 2, 2, 1, 6};
const SNMP_ObjectId IF_NAME{1, 3, 6, 1, 2, 1, 31, 1, 1, 1, 1};
const SNMP_ObjectId IF_ALIAS{1, 3, 6, 1, 2, 1, 31, 1, 1, 1, 18};

// The expected count only sizes the list, so an implausible one is replaced.
int ReadInterfaceCount(SNMP_Transport *transport, const NodeLabel &label)
{
   int32_t count = 0;
   SnmpGetEx(transport, nullptr, OID_IF_NUMBER, OidLength(OID_IF_NUMBER), &count, sizeof(count), 0);
   if (count > 0 && count <= 4096)
      return count;
   ovlog_debug_tag(DEBUG_TAG_NDD, 6, L"NetworkDeviceDriver::getInterfaces(%ls): invalid interface count %d received from device",
                   label.cstr(), count);
   return 64;
}

bool ReadText(SNMP_Transport *transport, const SNMP_ObjectId &oid, wchar_t *buffer, size_t size)
{
   return SnmpGetEx(transport, nullptr, oid.value(), oid.length(), buffer, size * sizeof(wchar_t), SG_STRING_RESULT) == SNMP_ERR_SUCCESS;
}

// Fields that a device may lack read as what the record had, field by field.
void TakeInterfaceDetails(const SNMP_PDU &response, InterfaceInfo *iface, bool useIfXTable)
{
   SNMP_Variable *alias = response.getVariable(0);
   if (alias != nullptr && alias->isString())
   {
      alias->getValueAsString(iface->alias, 256);
      TrimW(iface->alias);
   }
   SNMP_Variable *name = response.getVariable(1);
   if (useIfXTable && name != nullptr && name->isString())
      name->getValueAsString(iface->name, 256);
   else
      wcslcpy(iface->name, iface->description, 256);
   SNMP_Variable *type = response.getVariable(2);
   iface->type = (type != nullptr && type->isInteger()) ? type->getValueAsUInt() : 1;
   SNMP_Variable *mtu = response.getVariable(3);
   if (mtu != nullptr && mtu->isInteger())
      iface->mtu = mtu->getValueAsUInt();
   SNMP_Variable *physAddress = response.getVariable(4);
   if (physAddress != nullptr && physAddress->isString())
      physAddress->getRawValue(iface->macAddr, 6);
}

void ReadInterfaceDetails(SNMP_Transport *transport, InterfaceInfo *iface, bool useIfXTable, const NodeLabel &label)
{
   if (!ReadText(transport, InterfaceInstance(IF_DESCR, iface->index), iface->description, 256) &&
       !ReadText(transport, InterfaceInstance(IF_NAME, iface->index), iface->description, 256))
   {
      ovlog_debug_tag(DEBUG_TAG_NDD, 6, L"NetworkDeviceDriver::getInterfaces(%ls): cannot read interface description for interface %u",
                      label.cstr(), iface->index);
      return;
   }

   if (!NetworkDeviceDriver::getInterfaceSpeed(transport, iface->index, 0, nullptr, &iface->speed))
      iface->speed = 0;

   SNMP_PDU *response;
   if (SnmpGetObjects(transport,
                      {InterfaceInstance(IF_ALIAS, iface->index), InterfaceInstance(IF_NAME, iface->index),
                       InterfaceInstance(IF_TYPE, iface->index), InterfaceInstance(IF_MTU, iface->index),
                       InterfaceInstance(IF_PHYS_ADDRESS, iface->index)},
                      &response) != SNMP_ERR_SUCCESS)
      return;
   TakeInterfaceDetails(*response, iface, useIfXTable);
   delete response;
}

uint32_t ReadIfTableIndexes(SNMP_Transport *transport, InterfaceList *ifList)
{
   return SnmpWalk(transport, OID_IF_INDEX, OidLength(OID_IF_INDEX),
                   [ifList](SNMP_Variable *v) -> uint32_t
                   {
                      ifList->add(new InterfaceInfo(v->getValueAsUInt()));
                      return SNMP_ERR_SUCCESS;
                   });
}

uint32_t ReadIfXTableIndexes(SNMP_Transport *transport, InterfaceList *ifList)
{
   return SnmpWalk(transport, OID_IF_NAME, OidLength(OID_IF_NAME),
                   [ifList](SNMP_Variable *v) -> uint32_t
                   {
                      uint32_t index = v->getName().getLastElement();
                      if (ifList->findByIfIndex(index) == nullptr)
                         ifList->add(new InterfaceInfo(index));
                      return SNMP_ERR_SUCCESS;
                   });
}

// False when the interface list has to be given up.
bool ReadAddresses(SNMP_Transport *transport, NObject *node, InterfaceList *ifList, const NodeLabel &label)
{
   bool valid = true;
   if (!node->getCustomAttributeAsBoolean(L"snmp.ignore.ipAddrTable", false))
   {
      ovlog_debug_tag(DEBUG_TAG_NDD, 7, L"NetworkDeviceDriver::getInterfaces(%ls): reading ipAddrTable", label.cstr());
      uint32_t rc = ReadIpAddrTable(transport, ifList);
      if (rc != SNMP_ERR_SUCCESS)
      {
         ovlog_debug_tag(DEBUG_TAG_NDD, 6, L"NetworkDeviceDriver::getInterfaces(%ls): SNMP WALK 1.3.6.1.2.1.4.20.1.1 failed (%ls)",
                         label.cstr(), SnmpGetErrorText(rc));
         valid = false;
      }
   }

   if (!node->getCustomAttributeAsBoolean(L"snmp.ignore.ipAddressTable", false))
   {
      ovlog_debug_tag(DEBUG_TAG_NDD, 7, L"NetworkDeviceDriver::getInterfaces(%ls): reading ipAddressTable", label.cstr());
      ReadIpAddressTable(transport, ifList);
      if (ifList->needPrefixWalk)
      {
         ovlog_debug_tag(
             DEBUG_TAG_NDD, 6,
             L"NetworkDeviceDriver::getInterfaces(%ls): prefix length is not set for some IP addresses, walk on prefix table is needed",
             label.cstr());
         ReadIpAddressPrefixTable(transport, ifList);
         ReadPrefixesFromRoutingTable(transport, ifList, label);
      }
   }
   return valid;
}

InterfaceList *ReadInterfaceList(SNMP_Transport *transport, NObject *node, bool useIfXTable, const NodeLabel &label)
{
   auto *ifList = new InterfaceList(ReadInterfaceCount(transport, label));

   ovlog_debug_tag(DEBUG_TAG_NDD, 7, L"NetworkDeviceDriver::getInterfaces(%ls): reading indexes from ifTable", label.cstr());
   uint32_t rc = ReadIfTableIndexes(transport, ifList);
   if (rc != SNMP_ERR_SUCCESS)
   {
      ovlog_debug_tag(DEBUG_TAG_NDD, 6, L"NetworkDeviceDriver::getInterfaces(%ls): SNMP WALK 1.3.6.1.2.1.2.2.1.1 failed (%ls)",
                      label.cstr(), SnmpGetErrorText(rc));
      delete ifList;
      return nullptr;
   }

   ovlog_debug_tag(DEBUG_TAG_NDD, 7, L"NetworkDeviceDriver::getInterfaces(%ls): reading indexes from ifXTable", label.cstr());
   rc = ReadIfXTableIndexes(transport, ifList);
   if (rc != SNMP_ERR_SUCCESS)
      ovlog_debug_tag(DEBUG_TAG_NDD, 6, L"NetworkDeviceDriver::getInterfaces(%ls): SNMP WALK 1.3.6.1.2.1.31.1.1.1.1 failed (%ls)",
                      label.cstr(), SnmpGetErrorText(rc));

   ovlog_debug_tag(DEBUG_TAG_NDD, 7, L"NetworkDeviceDriver::getInterfaces(%ls): reading interface information", label.cstr());
   for (int i = 0; i < ifList->size(); i++)
      ReadInterfaceDetails(transport, ifList->get(i), useIfXTable, label);

   if (!ReadAddresses(transport, node, ifList, label))
   {
      delete ifList;
      return nullptr;
   }
   return ifList;
}
} // namespace

InterfaceList *NetworkDeviceDriver::getInterfaces(DeviceContext *context, NObject *node, DriverData *driverData, bool useIfXTable)
{
   SNMP_Transport *transport = context->getSNMPTransport();
   NodeLabel label(node);
   ovlog_debug_tag(DEBUG_TAG_NDD, 6, L"NetworkDeviceDriver::getInterfaces(%ls): useIfXTable=%ls, transport=%p", label.cstr(),
                   useIfXTable ? L"true" : L"false", transport);
   InterfaceList *ifList = (transport != nullptr) ? ReadInterfaceList(transport, node, useIfXTable, label) : nullptr;
   ovlog_debug_tag(DEBUG_TAG_NDD, 6, L"NetworkDeviceDriver::getInterfaces(%ls): completed, ifList=%p", label.cstr(), ifList);
   return ifList;
}
