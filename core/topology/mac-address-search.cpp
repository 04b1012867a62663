// The client's search of known MAC addresses by their leading bytes, and the
// vendor names of a list of addresses, which no OUI database fills yet.
#include "ovcore-objects-classes.h"
#include "ovcore-topology-connection-point.h"
#include "ovcore-topology-link-layer.h"
#include "ovcore-topology-mac-search.h"
#include "ovcore-topology-macdb.h"

#include <ovcp-fields.h>
#include <ovcp.h>

#include <cstring>

namespace
{
bool StartsWith(const MacAddress &address, const uint8_t *pattern, size_t length)
{
   return (address.length() >= length) && (memcmp(address.value(), pattern, length) == 0);
}

// The node an interface belongs to; 0 for anything else.
uint32_t InterfaceNodeId(const NetObj *object)
{
   if ((object == nullptr) || (object->getObjectClass() != OBJECT_INTERFACE))
      return 0;
   std::unique_ptr<SharedObjectArray<NetObj>> nodes(object->getParents(OBJECT_NODE));
   return (nodes->size() > 0) ? nodes->get(0)->getId() : 0;
}
} // namespace

// The ifIndex of a connection point is the interface class's own, which
// this layer does not see; it stays 0, as no connection point is found yet.
void MacAddressInfo::fillMessage(OVCPMessage *msg, uint32_t baseId) const
{
   msg->setField(baseId, address.value(), address.length());
   msg->setField(baseId + 1, static_cast<int16_t>(connectionType));
   msg->setField(baseId + 2, InterfaceNodeId(connectionPoint.get()));
   msg->setField(baseId + 3, (connectionPoint != nullptr) ? connectionPoint->getId() : 0);
   msg->setField(baseId + 4, static_cast<uint32_t>(0));

   bool ownerIsInterface = (owner != nullptr) && (owner->getObjectClass() == OBJECT_INTERFACE);
   uint32_t ownerId = (owner != nullptr) ? owner->getId() : 0;
   msg->setField(baseId + 5, ownerIsInterface ? InterfaceNodeId(owner.get()) : ownerId);
   msg->setField(baseId + 6, ownerIsInterface ? ownerId : 0);
   msg->setField(baseId + 7, (owner != nullptr) ? owner->getPrimaryIpAddress() : InetAddress());
}

void FindMacAddresses(const uint8_t *pattern, size_t length, std::vector<MacAddressInfo> *results, int limit)
{
   for (auto &[address, owner] : MacDbSnapshot())
   {
      if ((limit > 0) && (results->size() >= static_cast<size_t>(limit)))
         break;
      if (!StartsWith(address, pattern, length))
         continue;
      MacAddressInfo info{address, owner, nullptr, CP_TYPE_UNKNOWN};
      info.connectionPoint = FindInterfaceConnectionPoint(address, &info.connectionType);
      results->push_back(std::move(info));
   }
}

void FindVendorsByMacList(const OVCPMessage &request, OVCPMessage *response)
{
   uint32_t count = request.getFieldAsUInt32(VID_NUM_ELEMENTS);
   for (uint32_t i = 0; i < count; i++)
   {
      MacAddress address = request.getFieldAsMacAddress(VID_LIST_BASE + i);
      uint32_t prefixField = VID_LIST_BASE + 2 * i;
      if (address.length() != 6)
      {
         response->setField(prefixField, static_cast<const uint8_t *>(nullptr), 0);
         continue;
      }
      // Without an OUI database nothing matches, and the unmatched form of
      // the prefix is the first five bytes with the low nibble cleared.
      uint8_t prefix[5];
      memcpy(prefix, address.value(), sizeof(prefix));
      prefix[4] &= 0xF0;
      response->setField(prefixField, prefix, sizeof(prefix));
      String vendor = FindVendorByMac(address);
      if (!vendor.isEmpty())
         response->setField(prefixField + 1, vendor.cstr());
   }
   response->setField(VID_NUM_ELEMENTS, count);
}
