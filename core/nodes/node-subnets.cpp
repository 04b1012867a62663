// The subnet a node's new address needs: made once per network and zone,
// however many nodes ask at the same time.
#include "ovcore-classes-roots.h"
#include "ovcore-classes-subnet.h"
#include "ovcore-classes-zone.h"
#include "ovcore-nodes-creation-hook.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-insert.h"
#include "ovcore-objects-lookup-address.h"
#include "ovcore-objects-usable-address.h"
#include "ovcore-topology.h"
#include "ovcore-objects-memory.h"
#include "node-interface-sync-internal.h"

#include <ovlog.h>
#include <ovmutex.h>
#include <ovsrvflags.h>

// Turns a node's address into a network, refuses unusable or excluded ones, and lets the creation
// hook reject the new subnet, all before this lock is taken. Lookup and insertion then happen
// under the lock as one step, so the second of two threads asking for the same network finds the
// first one's subnet. The node joins whichever subnet resulted after the lock is released; a null
// result means it was linked to none.
static Mutex s_subnetCreationLock;

// Called under s_subnetCreationLock. False when no identifier could be
// stored for the subnet.
static bool PlaceNewSubnet(const std::shared_ptr<Subnet> &subnet, int32_t zoneUIN)
{
   // Insertion comes before linking, so a subnet that fails here has not yet been attached to any
   // parent.
   if (!NetObjInsert(subnet, true, false))
      return false;
   if (!IsServerFlagSet(AF_ENABLE_ZONING))
   {
      NetObj::linkObjects(g_entireNetwork, subnet);
      return true;
   }
   std::shared_ptr<Zone> zone = FindZoneByUIN(zoneUIN);
   if (zone != nullptr)
      NetObj::linkObjects(zone, subnet);
   else
      ovlog_debug(1, L"Node::createSubnet(): Inconsistent configuration - zone %d does not exist", zoneUIN);
   return true;
}

std::shared_ptr<Subnet> NodeInterfaceSync::createSubnet(Node &node, InetAddress &address, bool syntheticMask)
{
   int32_t zoneUIN = node.getZoneUIN();
   // Mask changes go to a copy: the caller's address keeps its own mask, which checkAddressBinding
   // afterwards compares with that of the returned subnet.
   InetAddress base = address;
   if (syntheticMask && !AdjustSubnetMask(base, zoneUIN))
      return nullptr;
   // Must follow the mask adjustment, as the mask decides which bits are cleared. With /24, hosts
   // ending in .12 and .77 both give the network ending in .0, and so the same lookup key below.
   base = base.getSubnetAddress();
   if (!IsUsableUnicastAddress(base) || base.isReserved())
   {
      ovlog_debug_tag(L"poll.conf", 4, L"Node::createSubnet(%ls [%u]): refusing to create subnet with invalid base address %ls/%d",
                      node.name, node.id, base.toString().cstr(), base.getMaskBits());
      return nullptr;
   }
   if (IsAddressInTopologyExcludedSubnet(zoneUIN, base))
      return nullptr;

   auto subnet = MakeObject<Subnet>(base, zoneUIN, syntheticMask);
   static const wchar_t HOOK_NAME[] = L"Hook::CreateSubnet";
   CreationHookOutcome outcome = runCreationHook(node, HOOK_NAME, subnet.get());
   // An unavailable hook doesn't block creation. A failed one is logged and then counts as a
   // rejection, because only ACCEPTED passes.
   if (outcome.verdict == CreationHookVerdict::UNAVAILABLE)
   {
      ovlog_debug(7, L"Node::createSubnet(%ls [%u]): hook script \"%ls\" %ls", node.name, node.id, HOOK_NAME, outcome.unavailableText());
   }
   else
   {
      if (outcome.verdict == CreationHookVerdict::FAILED)
         ovlog_debug(4, L"Node::createSubnet(%ls [%u]): hook script execution error: %ls", node.name, node.id, outcome.errorText.cstr());
      bool accepted = (outcome.verdict == CreationHookVerdict::ACCEPTED);
      ovlog_debug(6, L"Node::createSubnet(%ls [%u]): subnet \"%ls\" %ls by filter", node.name, node.id, subnet->getName(),
                  accepted ? L"accepted" : L"rejected");
      if (!accepted)
         return nullptr;
   }

   {
      LockGuard guard(s_subnetCreationLock);
      std::shared_ptr<Subnet> existing = FindSubnetByIP(zoneUIN, base);
      if (existing != nullptr)
      {
         // The object built above is dropped in favour of the existing one, even though the hook
         // has already run on it.
         subnet = existing;
      }
      else
      {
         if (!PlaceNewSubnet(subnet, zoneUIN))
            return nullptr;
         ovlog_debug(4, L"Node::createSubnet(): Created new subnet %ls [%u] for node %ls [%u]", subnet->getName(), subnet->getId(),
                     node.name, node.id);
      }
   }
   subnet->addNode(std::static_pointer_cast<Node>(node.self()));
   return subnet;
}
