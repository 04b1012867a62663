// Taking a deleted object out of the indexes: the GUID index, its class's index or a module's, the
// address entries of subnets, nodes and interfaces (global or their zone's); a zone's UIN is kept.
#include "ovcore-classes-accesspoint.h"
#include "ovcore-classes-interface.h"
#include "ovcore-classes-subnet.h"
#include "ovcore-classes-zone.h"
#include "ovcore-comm-cert-mapping.h"
#include "ovcore-kernel-modules.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-class-index.h"
#include "ovcore-objects-indexes.h"
#include "ovcore-objects-insert.h"
#include "ovcore-objects-zone-uin.h"
#include "ovcore-objects-usable-address.h"
#include "ovcore-topology-macdb.h"
#include "object-zone-member.h"

#include <ovlog.h>
#include <ovsrvflags.h>

// The ID entry goes first and unconditionally. A subnet whose address is not a usable unicast one
// returns after that, so neither a zone nor the global address index is asked about it.
static void DeleteSubnet(const Subnet &subnet)
{
   g_idxSubnetById.remove(subnet.getId());
   InetAddress address = subnet.getIpAddress();
   if (!IsUsableUnicastAddress(address))
      return;
   if (IsServerFlagSet(AF_ENABLE_ZONING))
   {
      // Without a zone for the member there is no zone index to clean, and the address step is
      // skipped.
      std::shared_ptr<Zone> zone = ZoneOfMember(subnet, L"subnet");
      if (zone != nullptr)
         zone->removeFromIndex(subnet);
   }
   else
   {
      g_idxSubnetByAddr.remove(address);
   }
}

static void DeleteNode(const Node &node)
{
   g_idxNodeById.remove(node.getId());
   // For an external gateway the address step is left out, while the ID entry and the certificate
   // mapping are still handled.
   if (!node.isExternalGateway())
   {
      if (IsServerFlagSet(AF_ENABLE_ZONING))
      {
         std::shared_ptr<Zone> zone = ZoneOfMember(node, L"node");
         if (zone != nullptr)
            zone->removeFromIndex(node);
      }
      else
      {
         g_idxNodeByAddr.remove(node.getPrimaryIpAddress());
      }
   }
   String mappingData = node.getCertificateMappingData();
   if (!mappingData.isEmpty())
   {
      // The mapping index takes a shared pointer to a mutable node, but only a const reference is
      // at hand. The pointer is recovered from the node itself, so a shared pointer must still own
      // the node when this runs.
      auto self = std::static_pointer_cast<Node>(std::const_pointer_cast<NObject>(node.shared_from_this()));
      UpdateCertificateMappingIndex(self, node.getCertificateMappingMethod(), mappingData, 0, nullptr);
   }
}

static void DeleteInterface(const Interface &iface)
{
   // This index is cleaned with zoning on or off, unlike the one in the else branch below.
   g_idxInterfacesByAddr.remove(iface.getIpAddressList(), iface.getId());
   if (IsServerFlagSet(AF_ENABLE_ZONING))
   {
      std::shared_ptr<Zone> zone = ZoneOfMember(iface, L"interface");
      if (zone != nullptr)
         zone->removeFromIndex(iface);
   }
   else
   {
      // The removal takes a pointer to a list; a local copy leaves the const interface untouched.
      InetAddressList addresses = iface.getIpAddressList();
      g_idxInterfaceByAddr.remove(&addresses, iface.getId());
   }
   MacDbRemoveInterface(iface);
}

static void DeleteFromModule(const NetObj &object)
{
   // A module's handler returns true to claim the object. It expects a mutable pointer, hence the
   // cast.
   bool taken = !IsServerFlagSet(AF_SHUTDOWN) && ForEachModuleEntry(&OVMODULE::pfNetObjDelete, [&object](const OVMODULE &, auto claim)
                                                                    { return claim(const_cast<NetObj *>(&object)); });
   if (!taken)
      ovlog_write_tag(OVLOG_ERROR, L"obj.lifecycle", L"Internal error: invalid object class %d", object.getObjectClass());
}

// The object's entry in g_idxObjectById is not removed here. The casts below are unchecked and
// rely on the class code matching the object's real type.
void NetObjDeleteFromIndexes(const NetObj &object)
{
   g_idxObjectByGUID.remove(object.getGuid().getValue());
   int objectClass = object.getObjectClass();
   switch (objectClass)
   {
      case OBJECT_SUBNET:
         DeleteSubnet(static_cast<const Subnet &>(object));
         break;
      case OBJECT_NODE:
         DeleteNode(static_cast<const Node &>(object));
         break;
      case OBJECT_INTERFACE:
         DeleteInterface(static_cast<const Interface &>(object));
         break;
      case OBJECT_ZONE:
      {
         // The key is the UIN widened with its sign: 5 stays 5, while -1 would become
         // 0xFFFFFFFFFFFFFFFF. An entry put under a differently converted key would not be found.
         int32_t uin = static_cast<const Zone &>(object).getUIN();
         RememberZoneUIN(uin);
         g_idxZoneByUIN.remove(static_cast<uint64_t>(uin));
         break;
      }
      case OBJECT_ACCESSPOINT:
         g_idxAccessPointById.remove(object.getId());
         MacDbRemoveAccessPoint(static_cast<const AccessPoint &>(object));
         break;
      case OBJECT_REPORTGROUP:
      case OBJECT_REPORT:
         DeleteFromModule(object);
         break;
      default:
         // Class codes above OBJECT_ROOM belong to modules. A lower code without an ID index is
         // passed over silently.
         if (objectClass > OBJECT_ROOM)
            DeleteFromModule(object);
         else if (ObjectIndex *index = IdIndexOfClass(objectClass))
            index->remove(object.getId());
         break;
   }
}
