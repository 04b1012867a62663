// Moving a node or an interface to its new address in the address index: the global one with zoning
// off, else the index of its zone.
#include "address-lookups.h"

#include "ovcore-classes-interface.h"
#include "ovcore-classes-zone.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-indexes.h"
#include "ovcore-objects-lookup-address.h"

#include <ovlog.h>
#include <ovsrvflags.h>

namespace NodeLookups
{
// Moves the object from the old address to the new one in the global index
// (zoning off) or in its zone's index; missingZoneMessage takes the object's
// name, identifier and zone UIN.
template <typename T>
static void MoveInAddressIndex(const InetAddress &oldAddress, const InetAddress &newAddress, const std::shared_ptr<T> &object,
                               InetAddressIndex &globalIndex,
                               bool (Zone::*updateZoneIndex)(const InetAddress &, const InetAddress &, const std::shared_ptr<T> &),
                               const wchar_t *missingZoneMessage)
{
   if (!IsServerFlagSet(AF_ENABLE_ZONING))
   {
      globalIndex.remove(oldAddress, object->getId());
      globalIndex.put(newAddress, object);
      return;
   }
   std::shared_ptr<Zone> zone = FindZoneByUIN(object->getZoneUIN());
   if (zone != nullptr)
      ((*zone).*updateZoneIndex)(oldAddress, newAddress, object);
   else
      ovlog_debug(1, missingZoneMessage, object->getName(), object->getId(), static_cast<uint32_t>(object->getZoneUIN()));
}

void UpdateInterfaceIndex(const InetAddress &oldAddress, const InetAddress &newAddress, const std::shared_ptr<Interface> &iface)
{
   MoveInAddressIndex(oldAddress, newAddress, iface, g_idxInterfaceByAddr, &Zone::updateInterfaceIndex,
                      L"UpdateInterfaceIndex: Cannot find zone object for interface %ls [%u] (zone UIN %u)");
}

void UpdateNodeIndex(const InetAddress &oldAddress, const InetAddress &newAddress, const std::shared_ptr<Node> &node)
{
   MoveInAddressIndex(oldAddress, newAddress, node, g_idxNodeByAddr, &Zone::updateNodeIndex,
                      L"UpdateNodeIndex: Cannot find zone object for node %ls [%u] (zone UIN %u)");
}
} // namespace NodeLookups
