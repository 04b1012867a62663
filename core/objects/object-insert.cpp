// Inserting an object into the store: a new one gets its identifier, GUID and data tables, then it
// joins the global and class indexes (or a module's), and the modules are told of it.
#include "ovcore-classes-accesspoint.h"
#include "ovcore-classes-interface.h"
#include "ovcore-classes-subnet.h"
#include "ovcore-classes-zone.h"
#include "ovcore-comm-cert-mapping.h"
#include "ovcore-datacoll-tables.h"
#include "ovcore-kernel-ids.h"
#include "ovcore-kernel-modules.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-class-index.h"
#include "ovcore-objects-indexes.h"
#include "ovcore-objects-insert.h"
#include "ovcore-objects-usable-address.h"
#include "ovcore-topology-macdb.h"
#include "object-identity.h"
#include "object-zone-member.h"

#include "ovcore-events-builder.h"

#include <ovlog.h>
#include <ovsrvflags.h>

static void AssignIdentity(NetObj &object, bool importedObject)
{
   ObjectIdentity::setId(object, CreateUniqueId(IDG_NETWORK_OBJECT));
   if (!importedObject && object.getGuid().isNull())
      ObjectIdentity::setGuid(object, uuid::generate());
   object.setModified(CHANGE_ALL, true);
   if (object.isDataCollectionTarget() && !IsServerFlagSet(AF_SINGLE_TABLE_PERF_DATA))
      CreateObjectDataTables(object.getId());
}

static void InsertSubnet(const std::shared_ptr<Subnet> &subnet, bool newObject)
{
   g_idxSubnetById.put(subnet->getId(), subnet);
   InetAddress address = subnet->getIpAddress();
   if (!IsUsableUnicastAddress(address))
      return;
   if (IsServerFlagSet(AF_ENABLE_ZONING))
   {
      std::shared_ptr<Zone> zone = ZoneOfMember(*subnet, L"subnet");
      if (zone != nullptr)
         zone->addToIndex(subnet);
   }
   else
   {
      g_idxSubnetByAddr.put(address, subnet);
   }
   if (newObject)
      EventBuilder(SYS_SUBNET_ADDED, GetSystemEventSourceId())
          .param(L"subnetObjectId", subnet->getId(), EventBuilder::OBJECT_ID_FORMAT)
          .param(L"subnetName", subnet->getName())
          .param(L"ipAddress", address)
          .param(L"networkMask", static_cast<uint32_t>(address.getMaskBits()))
          .post();
}

static void InsertNode(const std::shared_ptr<Node> &node)
{
   g_idxNodeById.put(node->getId(), node);
   if (!node->isExternalGateway())
   {
      if (IsServerFlagSet(AF_ENABLE_ZONING))
      {
         std::shared_ptr<Zone> zone = ZoneOfMember(*node, L"node");
         if (zone != nullptr)
            zone->addToIndex(node);
      }
      else
      {
         g_idxNodeByAddr.put(node->getPrimaryIpAddress(), node);
      }
   }
   String mappingData = node->getCertificateMappingData();
   if (!mappingData.isEmpty())
      UpdateCertificateMappingIndex(node, 0, nullptr, node->getCertificateMappingMethod(), mappingData);
}

static void InsertInterface(const std::shared_ptr<Interface> &iface)
{
   g_idxInterfacesByAddr.add(iface->getIpAddressList(), iface->getId());
   if (!iface->isExcludedFromTopology())
   {
      if (IsServerFlagSet(AF_ENABLE_ZONING))
      {
         std::shared_ptr<Zone> zone = ZoneOfMember(*iface, L"interface");
         if (zone != nullptr)
            zone->addToIndex(iface);
      }
      else
      {
         InetAddressList addresses = iface->getIpAddressList();
         g_idxInterfaceByAddr.put(&addresses, iface);
      }
   }
   MacDbAddInterface(iface);
}

// Classes the core does not index are offered to the modules.
static void InsertIntoModule(const std::shared_ptr<NetObj> &object)
{
   bool taken = !IsServerFlagSet(AF_SHUTDOWN) &&
                ForEachModuleEntry(&OVMODULE::pfNetObjInsert, [&object](const OVMODULE &, auto claim) { return claim(object); });
   if (!taken)
      ovlog_write_tag(OVLOG_ERROR, L"obj.lifecycle", L"Internal error: invalid object class %d", object->getObjectClass());
}

static void InsertIntoClassIndexes(const std::shared_ptr<NetObj> &object, bool newObject)
{
   int objectClass = object->getObjectClass();
   switch (objectClass)
   {
      case OBJECT_SUBNET:
         InsertSubnet(std::static_pointer_cast<Subnet>(object), newObject);
         break;
      case OBJECT_NODE:
         InsertNode(std::static_pointer_cast<Node>(object));
         break;
      case OBJECT_INTERFACE:
         InsertInterface(std::static_pointer_cast<Interface>(object));
         break;
      case OBJECT_ZONE:
         g_idxZoneByUIN.put(static_cast<uint64_t>(std::static_pointer_cast<Zone>(object)->getUIN()), object);
         break;
      case OBJECT_ACCESSPOINT:
         g_idxAccessPointById.put(object->getId(), object);
         MacDbAddAccessPoint(std::static_pointer_cast<AccessPoint>(object));
         break;
      case OBJECT_REPORTGROUP:
      case OBJECT_REPORT:
         InsertIntoModule(object);
         break;
      default:
         if (objectClass > OBJECT_ROOM)
            InsertIntoModule(object);
         else if (ObjectIndex *index = IdIndexOfClass(objectClass))
            index->put(object->getId(), object);
         break;
   }
}

static void NotifyModules(const std::shared_ptr<NetObj> &object, bool newObject)
{
   if (IsServerFlagSet(AF_SHUTDOWN))
      return;
   if (newObject)
      ForEachModuleEntry(&OVMODULE::pfPostObjectCreate, [&object](const OVMODULE &, auto notify) { notify(object); return false; });
   else
      ForEachModuleEntry(&OVMODULE::pfPostObjectLoad, [&object](const OVMODULE &, auto notify) { notify(object); return false; });
}

void NetObjInsert(const std::shared_ptr<NetObj> &object, bool newObject, bool importedObject)
{
   if (newObject)
      AssignIdentity(*object, importedObject);
   g_idxObjectById.put(object->getId(), object);
   g_idxObjectByGUID.put(object->getGuid().getValue(), object);
   if (!object->isDeleted())
      InsertIntoClassIndexes(object, newObject);
   NotifyModules(object, newObject);
   if (newObject)
      object->executeHookScript(L"PostObjectCreate");
}
