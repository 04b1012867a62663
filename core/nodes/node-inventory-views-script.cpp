// The node's parents, interfaces, assets and inventory records as script
// values, and its cluster, zone, observation points and tunnel. Records are
// copied under the node's lock and become script objects of their own;
// objects the VM's security context may not read are left out without a gap.
#include "ovcore-business-assets.h"
#include "ovcore-business-observation-hosts.h"
#include "ovcore-classes-cluster.h"
#include "ovcore-classes-interface.h"
#include "ovcore-classes-zone.h"
#include "ovcore-comm-tunnel-script.h"
#include "ovcore-comm-tunnels.h"
#include "ovcore-objects-classes.h"
#include "ovcore-objects-lookup-address.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects-script-read.h"
#include "ovcore-nodes-node.h"
#include "ovcore-script-objects-inventory.h"
#include "ovcore-script-objects-node.h"
#include "package-filter.h"

#include <ovlog.h>
#include <ovsl-array.h>
#include <ovsl-vm.h>
#include <ovsrvflags.h>

#include <vector>

#define DEBUG_TAG_PACKAGES L"ovsl.packages"

OVSL_Value *Node::createOVSLObject(OVSL_VM *vm)
{
   return vm->createObjectValue(&g_ovslNodeClass, new std::shared_ptr<NetObj>(self()));
}

OVSL_Value *Node::getParentsForOVSL(OVSL_VM *vm)
{
   std::vector<std::shared_ptr<NetObj>> parents;
   for (const std::shared_ptr<NObject> &parent : parentListSnapshot())
   {
      auto object = std::static_pointer_cast<NetObj>(parent);
      if ((object->getObjectClass() != OBJECT_TEMPLATE) && object->isTrustedObject(id))
         parents.push_back(object);
   }
   return ReadableObjectsForOVSL(vm, parents);
}

OVSL_Value *Node::getInterfacesForOVSL(OVSL_VM *vm)
{
   std::vector<std::shared_ptr<NetObj>> interfaces;
   for (const std::shared_ptr<NObject> &child : childListSnapshot())
   {
      auto object = std::static_pointer_cast<NetObj>(child);
      if (object->getObjectClass() == OBJECT_INTERFACE)
         interfaces.push_back(object);
   }
   return ReadableObjectsForOVSL(vm, interfaces);
}

OVSL_Value *Node::getComponentAssetsForOVSL(OVSL_VM *vm) const
{
   std::unique_ptr<SharedObjectArray<NetObj>> assets = GetComponentAssets(id);
   std::vector<std::shared_ptr<NetObj>> objects;
   for (int i = 0; i < assets->size(); i++)
      objects.push_back(assets->getShared(i));
   return ReadableObjectsForOVSL(vm, objects);
}

// Records are copied before the script objects are made: their making
// takes VM memory, which must not happen under the node's lock.
template <typename Record, typename Create>
static OVSL_Value *RecordsForOVSL(OVSL_VM *vm, const std::vector<Record> &records, Create create)
{
   auto array = new OVSL_Array(vm);
   for (const Record &record : records)
      array->append(create(vm, record));
   return vm->createValue(array);
}

OVSL_Value *Node::getHardwareComponentsForOVSL(OVSL_VM *vm) const
{
   std::vector<HardwareComponent> components;
   {
      LockGuard guard(m_mutex);
      for (int i = 0; (m_inventory.hardwareComponents != nullptr) && (i < m_inventory.hardwareComponents->size()); i++)
         components.push_back(*m_inventory.hardwareComponents->get(i));
   }
   return RecordsForOVSL(vm, components, CreateHardwareComponentScriptObject);
}

OVSL_Value *Node::getSoftwarePackagesForOVSL(OVSL_VM *vm) const
{
   return getInstalledPackagesForOVSL(vm, nullptr, false);
}

// An empty filter gives all; isRegex a case-blind regular expression (an
// invalid one gives an empty array); else a filter with "*" or "?" is a
// wildcard pattern and any other a case-blind substring, each tried on
// the name, then the description.
OVSL_Value *Node::getInstalledPackagesForOVSL(OVSL_VM *vm, const wchar_t *filter, bool isRegex) const
{
   PackageFilter packageFilter(filter, isRegex ? PackageFilter::Kind::REGEX : PackageFilter::Kind::PATTERN_OR_SUBSTRING);
   std::vector<SoftwarePackage> packages;
   if (!packageFilter.isValid())
   {
      ovlog_debug_tag(DEBUG_TAG_PACKAGES, 6, L"Node::getInstalledPackagesForOVSL: invalid regular expression \"%ls\"", filter);
   }
   else
   {
      LockGuard guard(m_mutex);
      for (int i = 0; (m_inventory.softwarePackages != nullptr) && (i < m_inventory.softwarePackages->size()); i++)
      {
         const SoftwarePackage &package = *m_inventory.softwarePackages->get(i);
         if (packageFilter.matches(package))
            packages.push_back(package);
      }
   }
   return RecordsForOVSL(vm, packages, CreateSoftwarePackageScriptObject);
}

OVSL_Value *Node::getOSPFAreasForOVSL(OVSL_VM *vm) const
{
   std::vector<OSPFArea> areas;
   {
      LockGuard guard(m_mutex);
      areas = m_ospf.areas;
   }
   return RecordsForOVSL(vm, areas, CreateOSPFAreaScriptObject);
}

OVSL_Value *Node::getOSPFNeighborsForOVSL(OVSL_VM *vm) const
{
   std::vector<OSPFNeighbor> neighbors;
   {
      LockGuard guard(m_mutex);
      neighbors = m_ospf.neighbors;
   }
   return RecordsForOVSL(vm, neighbors, CreateOSPFNeighborScriptObject);
}

OVSL_Value *Node::getWirelessStationsForOVSL(OVSL_VM *vm, uint32_t accessPointId) const
{
   std::vector<WirelessStationInfo> stations;
   {
      LockGuard guard(m_mutex);
      for (int i = 0; (m_inventory.wirelessStations != nullptr) && (i < m_inventory.wirelessStations->size()); i++)
      {
         const WirelessStationInfo *station = m_inventory.wirelessStations->get(i);
         if ((accessPointId == 0) || (station->apObjectId == accessPointId))
            stations.push_back(*station);
      }
   }
   return RecordsForOVSL(vm, stations, CreateWirelessStationScriptObject);
}

// What the node is tied to elsewhere, as script values: its cluster, its
// zone (null with zoning off), the zone proxy figures (the int32 0 when no
// zone uses the node as a proxy), the observation points that see it and
// its agent tunnel (null without one).
OVSL_Value *Node::getClusterForOVSL(OVSL_VM *vm) const
{
   return ReadableObjectForOVSL(vm, getCluster());
}

static bool IsZoningEnabled()
{
   return (g_flags & AF_ENABLE_ZONING) != 0;
}

OVSL_Value *Node::getZoneForOVSL(OVSL_VM *vm) const
{
   return ReadableZoneForOVSL(vm, m_zoneUIN);
}

OVSL_Value *Node::getZoneProxyAssignmentsForOVSL(OVSL_VM *vm) const
{
   std::shared_ptr<Zone> zone = IsZoningEnabled() ? FindZoneByProxyId(getId()) : nullptr;
   return (zone != nullptr) ? vm->createValue(zone->getProxyNodeAssignments(getId())) : vm->createValue(static_cast<int32_t>(0));
}

OVSL_Value *Node::getZoneProxyStatusForOVSL(OVSL_VM *vm) const
{
   std::shared_ptr<Zone> zone = IsZoningEnabled() ? FindZoneByProxyId(getId()) : nullptr;
   return (zone != nullptr) ? vm->createValue(zone->isProxyNodeAvailable(getId())) : vm->createValue(static_cast<int32_t>(0));
}

OVSL_Value *Node::getObservationPointsForOVSL(OVSL_VM *vm) const
{
   IntegerArray<uint32_t> ids;
   GetObservationPointIdsForNode(getId(), &ids);
   auto array = new OVSL_Array(vm);
   for (int i = 0; i < ids.size(); i++)
   {
      std::shared_ptr<NetObj> point = FindObjectById(ids.get(i), OBJECT_OBSERVATIONPOINT);
      if (point != nullptr)
         array->append(point->createOVSLObject(vm));
   }
   return vm->createValue(array);
}

bool Node::isObserved() const
{
   IntegerArray<uint32_t> ids;
   GetObservationPointIdsForNode(getId(), &ids);
   return ids.size() > 0;
}

OVSL_Value *Node::getTunnelForOVSL(OVSL_VM *vm) const
{
   std::shared_ptr<AgentTunnel> tunnel = GetTunnelForNode(getId());
   return (tunnel != nullptr) ? CreateTunnelScriptObject(vm, tunnel) : vm->createValue();
}
