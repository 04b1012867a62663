// Bringing a node's interface objects in line with the list its device
// reports: obsolete and duplicate interfaces go, new ones come, changed
// properties and addresses are copied in with their events, sub-interfaces
// are linked and the subnet bindings checked last.
#include "interface-display-name.h"
#include "ovcore-classes-interface.h"
#include "ovcore-classes-subnet.h"
#include "ovcore-kernel-configvars.h"
#include "ovcore-events-builder.h"
#include "ovcore-events-codes.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-lookup-address.h"
#include "ovcore-objects-usable-address.h"
#include "node-interface-sync-internal.h"

#include <ovlog.h>
#include <ovmacaddr.h>
#include <ovsrvndd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

// Compares the list read from the device with the node's child interfaces and turns the
// differences into deletions, creations and property changes, matching by ifIndex. Duplicates go
// first, so that lookups by ifIndex are not split between two reported interfaces. A filled list
// is then applied, while an empty or failed one leads to the fake interface and, once an empty
// list is confirmed, to deletion. Sub-interfaces are linked after the creations, as a parent may
// stand later in the list than its child. The node's count of empty lists in a row carries the
// decision from one poll to the next.
#define DEBUG_TAG_INTERFACE_UPDATE L"poll.conf"

// The fake interface is known by index 1, type "other" and the exact name "unknown" together; an
// interface that differs in one of them counts as a real one.
static bool IsFakeInterface(const Interface &iface)
{
   return (iface.getIfIndex() == 1) && (iface.getIfType() == IFTYPE_OTHER) && !wcscmp(iface.getName(), L"unknown");
}

// An interface with this flag is left out of the duplicate search and of deleteReportedInterfaces,
// whatever the device answers.
static bool IsManuallyCreated(const Interface &iface)
{
   return (iface.getFlags() & IF_CREATED_MANUALLY) != 0;
}

// The shared references are copied out, so callers can delete interfaces of the node while they
// walk the result, and each object lives at least as long as the vector.
static std::vector<std::shared_ptr<Interface>> ChildInterfaces(const NetObj &node)
{
   std::vector<std::shared_ptr<Interface>> interfaces;
   std::unique_ptr<SharedObjectArray<NetObj>> children(node.getChildren(OBJECT_INTERFACE));
   for (int i = 0; i < children->size(); i++)
      interfaces.push_back(std::static_pointer_cast<Interface>(children->getShared(i)));
   return interfaces;
}

// An empty range counts as all zero too, so a MAC address of length 0 is treated as no address.
static bool IsAllZero(const uint8_t *bytes, size_t length)
{
   return std::all_of(bytes, bytes + length, [](uint8_t b) { return b == 0; });
}

// Compares the interfaces pair by pair in child order and deletes after the search. With A, B and
// C all on ifIndex 7, the pass for A lists B and C, and the pass for B skips C as already listed,
// so nothing is deleted twice.
bool NodeInterfaceSync::deleteDuplicateInterfaces(Node &node, uint32_t requestId)
{
   std::vector<std::shared_ptr<Interface>> interfaces = ChildInterfaces(node);
   std::vector<std::shared_ptr<Interface>> duplicates;
   for (size_t a = 0; a < interfaces.size(); a++)
   {
      const Interface &original = *interfaces[a];
      // A manually created interface is neither an original nor a duplicate, so it may share its
      // ifIndex with a reported one.
      if (IsManuallyCreated(original))
         continue;
      for (size_t b = a + 1; b < interfaces.size(); b++)
      {
         const std::shared_ptr<Interface> &candidate = interfaces[b];
         if (IsManuallyCreated(*candidate) || (candidate->getIfIndex() != original.getIfIndex()) ||
             (std::find(duplicates.begin(), duplicates.end(), candidate) != duplicates.end()))
            continue;
         ovlog_debug_tag(DEBUG_TAG_INTERFACE_UPDATE, 6,
                         L"Node::deleteDuplicateInterfaces(%ls [%d]): found duplicate interface %ls [%d], original %ls [%d], ifIndex=%d",
                         node.name, node.id, candidate->getName(), candidate->getId(), original.getName(), original.getId(),
                         original.getIfIndex());
         duplicates.push_back(candidate);
      }
   }
   for (const std::shared_ptr<Interface> &duplicate : duplicates)
   {
      node.sendPollerMsg(L"\x7Fw   Duplicate interface \"%ls\" deleted\r\n", duplicate->getName());
      node.deleteInterface(duplicate.get());
   }
   return !duplicates.empty();
}

// A reported address without a mask takes the mask of the subnet that
// holds it, when there is one.
void NodeInterfaceSync::fillMaskFromSubnet(Node &node, InetAddress *address, const Interface &iface)
{
   // Mask length 0 means unknown; a mask the device gave is not replaced.
   if (address->getMaskBits() != 0)
      return;
   InetAddress host = *address;
   host.setMaskBits(host.getMaxMaskBits());
   std::shared_ptr<Subnet> subnet = FindSubnetForNode(node.getZoneUIN(), host);
   if (subnet == nullptr)
      return;
   // The clamp keeps the length valid for the address's own family, at most 32 for IPv4.
   address->setMaskBits(std::clamp(subnet->getIpAddress().getMaskBits(), 0, address->getMaxMaskBits()));
   ovlog_debug_tag(DEBUG_TAG_INTERFACE_UPDATE, 6,
                   L"Node::getInterfaceList(node=%ls [%u]): missing subnet mask for interface %ls address %ls set from subnet %ls",
                   node.name, node.id, iface.getName(), address->toString().cstr(), subnet->getName());
}

// Both passes over the addresses; true when any changed.
bool NodeInterfaceSync::updateInterfaceAddresses(Node &node, Interface *iface, const InterfaceInfo &info)
{
   bool changed = false;
   // Both passes work from this copy, so deleting an address from the interface does not shift the
   // loop, and the second pass compares with what was stored before the poll.
   InetAddressList stored = iface->getIpAddressList();
   for (int i = 0; i < stored.size(); i++)
   {
      const InetAddress &old = stored.get(i);
      // The match goes by address; a differing mask is handled below as a change, not as a removal
      // and an addition.
      int reported = info.ipAddrList.indexOf(old);
      if (reported == -1)
      {
         node.sendPollerMsg(L"\x7Fw   IP address %ls removed from interface \"%ls\"\r\n", old.toString().cstr(), iface->getName());
         EventBuilder(SYS_IF_IPADDR_DELETED, node.id)
             .param(L"interfaceObjectId", iface->getId())
             .param(L"interfaceName", iface->getName())
             .param(L"ipAddress", old)
             .param(L"networkMask", static_cast<int32_t>(old.getMaskBits()))
             .param(L"interfaceIndex", iface->getIfIndex())
             .post();
         iface->deleteIpAddress(old);
         changed = true;
         continue;
      }
      InetAddress address = info.ipAddrList.get(reported);
      // Completed before the comparison: when a /24 subnet holds the address, one reported without
      // a mask compares as /24 with a stored /24 and raises no event.
      fillMaskFromSubnet(node, &address, *iface);
      if (address.getMaskBits() == old.getMaskBits())
         continue;
      EventBuilder(SYS_IF_MASK_CHANGED, node.id)
          .param(L"interfaceObjectId", iface->getId())
          .param(L"interfaceName", iface->getName())
          .param(L"interfaceIpAddress", address)
          .param(L"interfaceNetmask", static_cast<int32_t>(address.getMaskBits()))
          .param(L"interfaceIndex", iface->getIfIndex())
          .param(L"interfaceOldMask", static_cast<int32_t>(old.getMaskBits()))
          .post();
      iface->setNetMask(address);
      node.sendPollerMsg(L"\x7Fi   IP network mask changed to /%d on interface \"%ls\" address %ls\r\n", address.getMaskBits(),
                         iface->getName(), address.toString().cstr());
      changed = true;
   }
   for (int i = 0; i < info.ipAddrList.size(); i++)
   {
      InetAddress address = info.ipAddrList.get(i);
      if (stored.hasAddress(address))
         continue;
      // Filled in before the address is stored, so that the interface, the event and the message
      // carry the same mask.
      fillMaskFromSubnet(node, &address, *iface);
      iface->addIpAddress(address);
      EventBuilder(SYS_IF_IPADDR_ADDED, node.id)
          .param(L"interfaceObjectId", iface->getId())
          .param(L"interfaceName", iface->getName())
          .param(L"ipAddress", address)
          .param(L"networkMask", static_cast<int32_t>(address.getMaskBits()))
          .param(L"interfaceIndex", iface->getIfIndex())
          .post();
      node.sendPollerMsg(L"\x7Fi   IP address %ls added to interface \"%ls\"\r\n", address.toString().cstr(), iface->getName());
      changed = true;
   }
   return changed;
}

static bool UpdateMacAddress(Node *node, Interface *iface, const InterfaceInfo &info)
{
   // All zeros are taken as no address reported, and the stored one stays.
   if (IsAllZero(info.macAddr, sizeof(info.macAddr)))
      return false;
   MacAddress stored = iface->getMacAddress();
   // The length is tested first, as the stored address may be shorter than the bytes memcmp would
   // read.
   if ((stored.length() == sizeof(info.macAddr)) && !memcmp(stored.value(), info.macAddr, sizeof(info.macAddr)))
      return false;
   wchar_t newMac[64];
   MACToStr(info.macAddr, newMac);
   EventBuilder(SYS_IF_MAC_CHANGED, node->getId())
       .param(L"interfaceObjectId", iface->getId(), L"0x%08X")
       .param(L"interfaceIndex", iface->getIfIndex())
       .param(L"interfaceName", iface->getName())
       .param(L"oldMacAddress", stored.toString(MacAddressNotation::COLON_SEPARATED).cstr())
       .param(L"newMacAddress", newMac)
       .post();
   iface->setMacAddress(MacAddress(info.macAddr, sizeof(info.macAddr)), true);
   return true;
}

static bool UpdateTexts(Interface *iface, const InterfaceInfo &info, const String &displayName)
{
   bool changed = false;
   wchar_t expandedName[NObject::NAME_SIZE];
   // The object holds the expanded name, so the expanded form is what has to be compared; with the
   // raw display name, an interface whose name expansion alters would look changed at each poll.
   iface->expandName(displayName.cstr(), expandedName);
   if (wcscmp(expandedName, iface->getName()) != 0)
   {
      iface->setName(expandedName);
      changed = true;
   }
   if (wcscmp(iface->getIfName().cstr(), info.name) != 0)
   {
      iface->setIfName(info.name);
      changed = true;
   }
   if (wcscmp(iface->getDescription().cstr(), info.description) != 0)
   {
      iface->setDescription(info.description);
      changed = true;
   }
   // Read before setIfAlias, because the test below needs the alias reported earlier.
   String storedAlias = iface->getIfAlias();
   if (wcscmp(storedAlias.cstr(), info.alias) != 0)
   {
      SharedString objectAlias = iface->getAlias();
      // The object's own alias follows the device only while it is empty or still equals the old
      // reported one. When "uplink" becomes "core", an object alias "uplink" turns into "core",
      // but "Branch office" stays.
      if ((objectAlias.cstr()[0] == 0) || objectAlias.equals(storedAlias.cstr()))
         iface->setAlias(info.alias);
      iface->setIfAlias(info.alias);
      changed = true;
   }
   return changed;
}

// Sets a field only when it differs, so that an unchanged interface gives false and does not cause
// the update hook to run.
static bool UpdatePortFields(Interface *iface, const InterfaceInfo &info)
{
   bool changed = false;
   if (iface->getBridgePortNumber() != info.bridgePort)
   {
      iface->setBridgePortNumber(info.bridgePort);
      changed = true;
   }
   InterfacePhysicalLocation location = iface->getPhysicalLocation();
   if ((location.chassis != info.location.chassis) || (location.module != info.location.module) || (location.pic != info.location.pic) ||
       (location.port != info.location.port))
   {
      iface->setPhysicalLocation(info.location);
      changed = true;
   }
   if (iface->isPhysicalPort() != info.isPhysicalPort)
   {
      // Only the port bit is set or cleared; the other flags, IF_CREATED_MANUALLY among them, have
      // to survive.
      iface->setFlags(info.isPhysicalPort ? (iface->getFlags() | IF_PHYSICAL_PORT) : (iface->getFlags() & ~IF_PHYSICAL_PORT));
      iface->setModified(CHANGE_PROPERTIES);
      changed = true;
   }
   if (iface->getMtu() != info.mtu)
   {
      iface->setMtu(info.mtu);
      changed = true;
   }
   if (iface->getIfType() != info.type)
   {
      iface->setIfType(info.type);
      changed = true;
   }
   std::vector<uint32_t> suffix = iface->getIfTableSuffix();
   // The lengths are compared first, since std::equal reads as many elements of the reported
   // suffix as the stored one has.
   if ((static_cast<int32_t>(suffix.size()) != info.ifTableSuffixLength) || !std::equal(suffix.begin(), suffix.end(), info.ifTableSuffix))
   {
      iface->setIfTableSuffix(info.ifTableSuffixLength, info.ifTableSuffix);
      changed = true;
   }
   if (iface->getMaxSpeed() != info.speed)
   {
      iface->setMaxSpeed(info.speed);
      if ((info.speed != 0) && (iface->getSpeed() < info.speed))
         iface->setSpeed(0);
      changed = true;
   }
   return changed;
}

// Each step stands to the left of || so that it runs even when an earlier one found a change; the
// other way round the short circuit would skip it. Addresses come after the texts, so their events
// and messages carry the new interface name, while the MAC address event still carries the old
// one.
bool NodeInterfaceSync::updateInterfaceFromInfo(Node &node, Interface *iface, const InterfaceInfo &info, const String &displayName)
{
   bool changed = UpdateMacAddress(&node, iface, info);
   changed = UpdateTexts(iface, info, displayName) || changed;
   changed = UpdatePortFields(iface, info) || changed;
   return updateInterfaceAddresses(node, iface, info) || changed;
}

// The list names a parent by ifIndex, the object stores the parent's object id, so both ends are
// looked up. An entry with index 5 and parentIndex 2 gives the interface on ifIndex 5 the id of
// the one on ifIndex 2; parentIndex 0 means no parent and clears a stored one.
void NodeInterfaceSync::linkSubInterfaces(Node &node, const InterfaceList &interfaces)
{
   for (int i = 0; i < interfaces.size(); i++)
   {
      const InterfaceInfo &info = *interfaces.get(i);
      if (info.parentIndex == 0)
      {
         std::shared_ptr<Interface> iface = node.findInterfaceByIndex(info.index);
         if ((iface != nullptr) && (iface->getParentInterfaceId() != 0))
         {
            iface->setParentInterfaceId(0);
            ovlog_debug_tag(DEBUG_TAG_INTERFACE_UPDATE, 6,
                            L"Node::updateInterfaceConfiguration(%ls [%u]): removed reference to parent interface from %ls [%d]", node.name,
                            node.id, iface->getName(), iface->getId());
         }
         continue;
      }
      std::shared_ptr<Interface> parent = node.findInterfaceByIndex(info.parentIndex);
      std::shared_ptr<Interface> iface = (parent != nullptr) ? node.findInterfaceByIndex(info.index) : nullptr;
      // When either end has no object, the stored link is left as it was.
      if (iface == nullptr)
         continue;
      iface->setParentInterfaceId(parent->getId());
      ovlog_debug_tag(DEBUG_TAG_INTERFACE_UPDATE, 6,
                      L"Node::updateInterfaceConfiguration(%ls [%u]): set sub-interface: %ls [%d] -> %ls [%d]", node.name, node.id,
                      parent->getName(), parent->getId(), iface->getName(), iface->getId());
   }
}

// Expects a list with at least one entry, since an empty one would make every interface that was
// not created manually obsolete. The result covers deletions and creations only; changed
// properties run the update hook instead.
bool NodeInterfaceSync::applyInterfaceList(Node &node, InterfaceList *interfaces)
{
   bool changed = false;
   ovlog_debug_tag(DEBUG_TAG_INTERFACE_UPDATE, 6, L"Node::updateInterfaceConfiguration(%ls [%u]): got %d interfaces", node.name, node.id,
                   interfaces->size());
   std::vector<std::shared_ptr<Interface>> obsolete;
   for (const std::shared_ptr<Interface> &iface : ChildInterfaces(node))
   {
      // The fake interface goes as soon as there is a real list, even if that list holds ifIndex
      // 1, which is then created anew below. Manually created interfaces stay although the device
      // does not report them.
      if (IsFakeInterface(*iface) || (!IsManuallyCreated(*iface) && (interfaces->findByIfIndex(iface->getIfIndex()) == nullptr)))
         obsolete.push_back(iface);
   }
   for (const std::shared_ptr<Interface> &iface : obsolete)
      node.deleteObsoleteInterface(iface.get());
   changed = !obsolete.empty();

   int useAliases = ConfigReadInt(L"Objects.Interfaces.UseAliases", 0);
   for (int i = 0; i < interfaces->size(); i++)
   {
      InterfaceInfo *info = interfaces->get(i);
      String displayName = InterfaceDisplayName(*info, useAliases);
      std::shared_ptr<Interface> iface = node.findInterfaceByIndex(info->index);
      if (iface == nullptr)
      {
         node.sendPollerMsg(L"\x7Fi   Found new interface \"%ls\"\r\n", info->name);
         // Counts as a change only when an object came out of it.
         if (node.createNewInterface(info, false, false) != nullptr)
            changed = true;
         continue;
      }
      // A manually created interface whose ifIndex is in the list is updated like the others.
      if (updateInterfaceFromInfo(node, iface.get(), *info, displayName))
         executeInterfaceUpdateHook(node, iface.get());
   }
   linkSubInterfaces(node, *interfaces);
   return changed;
}

void NodeInterfaceSync::createFakeInterface(Node &node)
{
   InetAddress primary = node.getPrimaryIpAddress();
   // Without a usable unicast primary address there is nothing to put on the interface, and none
   // is made.
   if (!IsUsableUnicastAddress(primary))
      return;
   // Stays in use when no subnet holds the primary address; otherwise the subnet's answer replaces
   // it.
   MacAddress mac(static_cast<size_t>(6));
   std::shared_ptr<Subnet> subnet = FindSubnetForNode(node.getZoneUIN(), primary);
   if (subnet != nullptr)
   {
      ovlog_debug_tag(DEBUG_TAG_INTERFACE_UPDATE, 5, L"Node::updateInterfaceConfiguration(%ls [%u]): found subnet %ls [%u]", node.name,
                      node.id, subnet->getName(), subnet->getId());
      mac = subnet->findMacAddress(primary);
   }
   ovlog_debug_tag(DEBUG_TAG_INTERFACE_UPDATE, 5, L"Node::updateInterfaceConfiguration(%ls [%u]): got MAC for unknown interface: %ls",
                   node.name, node.id, mac.toString(MacAddressNotation::COLON_SEPARATED).cstr());
   InetAddress address = primary;
   // 0 marks the mask as unknown, as in fillMaskFromSubnet.
   address.setMaskBits(0);
   node.createNewInterface(address, mac, true);
}

void NodeInterfaceSync::refreshFakeInterface(Node &node, Interface *iface)
{
   InetAddress primary = node.getPrimaryIpAddress();
   // After a change of the primary address the interface is replaced rather than edited. The
   // passed pointer must not be used after the deletion, hence the return.
   if (!iface->getIpAddressList().hasAddress(primary))
   {
      node.deleteObsoleteInterface(iface);
      createFakeInterface(node);
      return;
   }
   std::shared_ptr<Subnet> subnet = FindSubnetForNode(node.getZoneUIN(), primary);
   if (subnet == nullptr)
      return;
   ovlog_debug_tag(DEBUG_TAG_INTERFACE_UPDATE, 5, L"Node::updateInterfaceConfiguration(%ls [%u]): found subnet %ls [%u]", node.name,
                   node.id, subnet->getName(), subnet->getId());
   MacAddress mac = subnet->findMacAddress(primary);
   MacAddress stored = iface->getMacAddress();
   // Without a usable answer from the subnet the stored MAC address is kept, and an equal one
   // raises no event.
   if (!mac.isValid() || IsAllZero(mac.value(), mac.length()) || mac.equals(stored))
      return;
   String oldText = stored.toString(MacAddressNotation::COLON_SEPARATED);
   String newText = mac.toString(MacAddressNotation::COLON_SEPARATED);
   ovlog_debug_tag(DEBUG_TAG_INTERFACE_UPDATE, 5,
                   L"Node::updateInterfaceConfiguration(%ls [%u]): MAC change for unknown interface: %ls to %ls", node.name, node.id,
                   oldText.cstr(), newText.cstr());
   EventBuilder(SYS_IF_MAC_CHANGED, node.id)
       .param(L"interfaceObjectId", iface->getId(), L"0x%08X")
       .param(L"interfaceIndex", iface->getIfIndex())
       .param(L"interfaceName", iface->getName())
       .param(L"oldMacAddress", oldText.cstr())
       .param(L"newMacAddress", newText.cstr())
       .post();
   iface->setMacAddress(mac, true);
}

// Manually created interfaces survive this, so the caller has to count again afterwards. True when
// at least one interface was up for deletion.
bool NodeInterfaceSync::deleteReportedInterfaces(Node &node)
{
   std::vector<std::shared_ptr<Interface>> doomed;
   for (const std::shared_ptr<Interface> &iface : ChildInterfaces(node))
      if (!IsManuallyCreated(*iface))
         doomed.push_back(iface);
   for (const std::shared_ptr<Interface> &iface : doomed)
      node.deleteObsoleteInterface(iface.get());
   return !doomed.empty();
}

// Without a usable list: the interfaces a confirmed empty list leaves, and
// the fake interface that stands for a node that reports none. A failed
// read, or one empty answer, may be a device in trouble rather than one
// without interfaces; taking it at its word would drop every interface
// with its data collection and history, so the list is believed empty
// only when the device answered so twice in a row.
bool NodeInterfaceSync::handleMissingInterfaceList(Node &node, bool emptyList)
{
   bool changed = false;
   // The literal is split because "e" is a hexadecimal digit: written in one piece, the escape
   // would be read as \x7Fe, a single other character. The "w" and "i" of the other messages need
   // no split.
   node.sendPollerMsg(L"\x7F"
                      L"eUnable to get interface list from node\r\n");
   ovlog_debug_tag(DEBUG_TAG_INTERFACE_UPDATE, 6, L"Node::updateInterfaceConfiguration(%ls [%u]): Unable to get interface list from node",
                   node.name, node.id);
   // The counter already includes this poll: the first empty list gives 1 and keeps the
   // interfaces, the second gives 2 and lets them go. A failed read in between starts again from
   // 0.
   bool confirmedEmpty = emptyList && (node.m_emptyInterfaceListsInRow >= 2);
   Interface *last = nullptr;
   int count = getInterfaceCount(node, &last);
   // A lone fake interface is no reason to clear, as it would only be made again below.
   if (confirmedEmpty && ((count >= 2) || ((count == 1) && !IsFakeInterface(*last))))
   {
      ovlog_debug_tag(DEBUG_TAG_INTERFACE_UPDATE, 6, L"Node::updateInterfaceConfiguration(%ls [%u]): clearing interface list", node.name,
                      node.id);
      changed = deleteReportedInterfaces(node) || changed;
      // The old pointer may refer to a deleted interface, and getInterfaceCount leaves it
      // untouched when it finds none.
      last = nullptr;
      count = getInterfaceCount(node, &last);
   }
   // The fake interface is made only when no child interface is left at all; a single real one,
   // such as a manually created one that survived the clearing, is left alone.
   if (count == 0)
      createFakeInterface(node);
   else if ((count == 1) && IsFakeInterface(*last))
      refreshFakeInterface(node, last);
   ovlog_debug_tag(DEBUG_TAG_INTERFACE_UPDATE, 6, L"Node::updateInterfaceConfiguration(%ls [%u]): pIfList == nullptr, dwCount = %u",
                   node.name, node.id, count);
   return changed;
}

// Reconciliation after the configuration poll, node identity and the
// status poll's follow-up; each runs on the node's poller thread and
// reports to the session of the poll (sendPollerMsg).
//
// Brings the interface objects in line with getInterfaceList: duplicate,
// obsolete and (with an empty list twice in a row) all reported interfaces go, new ones
// come, changes of existing ones are copied in with their events and
// "Hook::UpdateInterface"; a node that reports none keeps a fake
// interface on its primary address; the subnet bindings are checked
// last. True when an interface was deleted or created.
bool Node::updateInterfaceConfiguration(uint32_t requestId)
{
   sendPollerMsg(L"Checking interface configuration...\r\n");
   bool changed = NodeInterfaceSync::deleteDuplicateInterfaces(*this, requestId);
   std::unique_ptr<InterfaceList> interfaces(getInterfaceList());
   // A null list is a failed read and must not count as an empty one.
   bool emptyList = (interfaces != nullptr) && (interfaces->size() == 0);
   // Set before the branches below, because handleMissingInterfaceList reads it; a failed read or
   // a filled list puts it back to 0.
   m_emptyInterfaceListsInRow = emptyList ? m_emptyInterfaceListsInRow + 1 : 0;
   if ((interfaces != nullptr) && (interfaces->size() > 0))
      changed = NodeInterfaceSync::applyInterfaceList(*this, interfaces.get()) || changed;
   else if (!isExternalGateway())
      changed = NodeInterfaceSync::handleMissingInterfaceList(*this, emptyList) || changed;
   interfaces.reset();
   // Reached on every path, also without a list, once the interfaces have their final addresses
   // for this poll.
   checkSubnetBinding();
   sendPollerMsg(L"Interface configuration check finished\r\n");
   return changed;
}

// Writes the pointer only when an interface is found, so callers set it to nullptr first. It owns
// nothing: the snapshot's references end with this function, and the pointer is good only while
// something else, such as the node, keeps the interface.
int NodeInterfaceSync::getInterfaceCount(Node &node, Interface **last)
{
   int count = 0;
   for (const std::shared_ptr<NObject> &child : node.childListSnapshot())
   {
      auto object = std::static_pointer_cast<NetObj>(child);
      if (object->getObjectClass() != OBJECT_INTERFACE)
         continue;
      count++;
      *last = static_cast<Interface *>(object.get());
   }
   return count;
}
