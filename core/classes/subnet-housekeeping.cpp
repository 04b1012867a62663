// The housekeeper's removal of subnets left without children. Subnets are
// taken from the address indexes (each zone's with zoning on), copied first:
// deleting one takes it out of the index being read.
#include "ovcore-classes-subnet.h"
#include "ovcore-classes-housekeeping.h"
#include "ovcore-classes-zone.h"
#include "ovcore-objects-indexes.h"
#include "ovcore-objects-lookup.h"

#include <ovlog.h>
#include <ovsrvflags.h>

// Deletes subnets that have no children and are not flagged to be kept. Without zoning one pass
// covers the global address index; with zoning the pass is repeated for each zone, whose subnets
// are gathered as ids and resolved to shared pointers before the first is deleted. Both routes end
// in the same loop over a list of shared pointers, which keeps a subnet in memory while it is
// examined and deleted.
static const wchar_t *const HOUSEKEEPER_TAG = L"housekeeper";

static void DeleteEmptySubnetsFromList(const SharedObjectArray<NetObj> &subnets)
{
   ovlog_debug_tag(HOUSEKEEPER_TAG, 7, L"DeleteEmptySubnets: %d subnets to check", subnets.size());
   for (const std::shared_ptr<NetObj> &subnet : subnets)
   {
      int children = subnet->getChildrenCount(-1);
      int parents = subnet->getParentsCount(-1);
      ovlog_debug_tag(HOUSEKEEPER_TAG, 7, L"DeleteEmptySubnets: checking subnet %ls [%u] (children: %d, parents: %d)", subnet->getName(),
                      subnet->getId(), children, parents);
      // The parent count is only logged: a subnet still linked to a zone is deleted all the same
      // once its children are gone.
      if ((children != 0) || static_cast<Subnet &>(*subnet).isKeptWhenEmpty() || subnet->isDeleted())
         continue;
      ovlog_debug_tag(HOUSEKEEPER_TAG, 5, L"DeleteEmptySubnets: delete subnet %ls [%u] (children: %d, parents: %d)", subnet->getName(),
                      subnet->getId(), children, parents);
      subnet->deleteObject();
   }
}

static void CollectSubnetId(const InetAddress &, NetObj *subnet, void *context)
{
   // The callback gets a raw pointer that confers no ownership, so only the id is kept.
   static_cast<IntegerArray<uint32_t> *>(context)->add(subnet->getId());
}

static void DeleteEmptySubnetsOfZone(Zone &zone)
{
   ovlog_debug_tag(HOUSEKEEPER_TAG, 7, L"DeleteEmptySubnets: processing zone %ls (UIN=%u)", zone.getName(), zone.getUIN());
   IntegerArray<uint32_t> ids;
   zone.forEachSubnet(CollectSubnetId, &ids);
   SharedObjectArray<NetObj> subnets;
   for (int i = 0; i < ids.size(); i++)
   {
      std::shared_ptr<NetObj> subnet = FindObjectById(ids.get(i), OBJECT_SUBNET);
      // A subnet that went away between the walk and this lookup yields null and is skipped.
      if (subnet != nullptr)
         subnets.add(subnet);
   }
   DeleteEmptySubnetsFromList(subnets);
   ovlog_debug_tag(HOUSEKEEPER_TAG, 7, L"DeleteEmptySubnets: zone processing completed");
}

void DeleteEmptySubnets()
{
   if (!IsServerFlagSet(AF_ENABLE_ZONING))
   {
      // The returned list is a temporary that lives until the call ends, long enough for the whole
      // loop.
      DeleteEmptySubnetsFromList(*g_idxSubnetByAddr.getObjects());
      return;
   }
   std::unique_ptr<SharedObjectArray<NetObj>> zones = g_idxZoneByUIN.getObjects();
   ovlog_debug_tag(HOUSEKEEPER_TAG, 7, L"DeleteEmptySubnets: %d zones to check", zones->size());
   for (const std::shared_ptr<NetObj> &zone : *zones)
      DeleteEmptySubnetsOfZone(static_cast<Zone &>(*zone));
}
