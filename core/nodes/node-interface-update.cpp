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

#include <ovlog.h>
#include <ovmacaddr.h>
#include <ovsrvndd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#define DEBUG_TAG_INTERFACE_UPDATE L"poll.conf"

static bool IsFakeInterface(const Interface &iface)
{
   return (iface.getIfIndex() == 1) && (iface.getIfType() == IFTYPE_OTHER) && !wcscmp(iface.getName(), L"unknown");
}

static bool IsManuallyCreated(const Interface &iface)
{
   return (iface.getFlags() & IF_CREATED_MANUALLY) != 0;
}

static std::vector<std::shared_ptr<Interface>> ChildInterfaces(const NetObj &node)
{
   std::vector<std::shared_ptr<Interface>> interfaces;
   std::unique_ptr<SharedObjectArray<NetObj>> children(node.getChildren(OBJECT_INTERFACE));
   for (int i = 0; i < children->size(); i++)
      interfaces.push_back(std::static_pointer_cast<Interface>(children->getShared(i)));
   return interfaces;
}

static bool IsAllZero(const uint8_t *bytes, size_t length)
{
   return std::all_of(bytes, bytes + length, [](uint8_t b) { return b == 0; });
}

bool Node::deleteDuplicateInterfaces(uint32_t requestId)
{
   std::vector<std::shared_ptr<Interface>> interfaces = ChildInterfaces(*this);
   std::vector<std::shared_ptr<Interface>> duplicates;
   for (size_t a = 0; a < interfaces.size(); a++)
   {
      const Interface &original = *interfaces[a];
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
                         name, id, candidate->getName(), candidate->getId(), original.getName(), original.getId(), original.getIfIndex());
         duplicates.push_back(candidate);
      }
   }
   for (const std::shared_ptr<Interface> &duplicate : duplicates)
   {
      sendPollerMsg(L"\x7Fw   Duplicate interface \"%ls\" deleted\r\n", duplicate->getName());
      deleteInterface(duplicate.get());
   }
   return !duplicates.empty();
}

// A reported address without a mask takes the mask of the subnet that
// holds it, when there is one.
void Node::fillMaskFromSubnet(InetAddress *address, const Interface &iface)
{
   if (address->getMaskBits() != 0)
      return;
   InetAddress host = *address;
   host.setMaskBits(host.getMaxMaskBits());
   std::shared_ptr<Subnet> subnet = FindSubnetForNode(getZoneUIN(), host);
   if (subnet == nullptr)
      return;
   address->setMaskBits(std::clamp(subnet->getIpAddress().getMaskBits(), 0, address->getMaxMaskBits()));
   ovlog_debug_tag(DEBUG_TAG_INTERFACE_UPDATE, 6,
                   L"Node::getInterfaceList(node=%ls [%u]): missing subnet mask for interface %ls address %ls set from subnet %ls", name,
                   id, iface.getName(), address->toString().cstr(), subnet->getName());
}

// Both passes over the addresses; true when any changed.
bool Node::updateInterfaceAddresses(Interface *iface, const InterfaceInfo &info)
{
   bool changed = false;
   InetAddressList stored = iface->getIpAddressList();
   for (int i = 0; i < stored.size(); i++)
   {
      const InetAddress &old = stored.get(i);
      int reported = info.ipAddrList.indexOf(old);
      if (reported == -1)
      {
         sendPollerMsg(L"\x7Fw   IP address %ls removed from interface \"%ls\"\r\n", old.toString().cstr(), iface->getName());
         EventBuilder(SYS_IF_IPADDR_DELETED, id)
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
      fillMaskFromSubnet(&address, *iface);
      if (address.getMaskBits() == old.getMaskBits())
         continue;
      EventBuilder(SYS_IF_MASK_CHANGED, id)
          .param(L"interfaceObjectId", iface->getId())
          .param(L"interfaceName", iface->getName())
          .param(L"interfaceIpAddress", address)
          .param(L"interfaceNetmask", static_cast<int32_t>(address.getMaskBits()))
          .param(L"interfaceIndex", iface->getIfIndex())
          .param(L"interfaceOldMask", static_cast<int32_t>(old.getMaskBits()))
          .post();
      iface->setNetMask(address);
      sendPollerMsg(L"\x7Fi   IP network mask changed to /%d on interface \"%ls\" address %ls\r\n", address.getMaskBits(), iface->getName(),
                    address.toString().cstr());
      changed = true;
   }
   for (int i = 0; i < info.ipAddrList.size(); i++)
   {
      InetAddress address = info.ipAddrList.get(i);
      if (stored.hasAddress(address))
         continue;
      fillMaskFromSubnet(&address, *iface);
      iface->addIpAddress(address);
      EventBuilder(SYS_IF_IPADDR_ADDED, id)
          .param(L"interfaceObjectId", iface->getId())
          .param(L"interfaceName", iface->getName())
          .param(L"ipAddress", address)
          .param(L"networkMask", static_cast<int32_t>(address.getMaskBits()))
          .param(L"interfaceIndex", iface->getIfIndex())
          .post();
      sendPollerMsg(L"\x7Fi   IP address %ls added to interface \"%ls\"\r\n", address.toString().cstr(), iface->getName());
      changed = true;
   }
   return changed;
}

static bool UpdateMacAddress(Node *node, Interface *iface, const InterfaceInfo &info)
{
   if (IsAllZero(info.macAddr, sizeof(info.macAddr)))
      return false;
   MacAddress stored = iface->getMacAddress();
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
   String storedAlias = iface->getIfAlias();
   if (wcscmp(storedAlias.cstr(), info.alias) != 0)
   {
      SharedString objectAlias = iface->getAlias();
      if ((objectAlias.cstr()[0] == 0) || objectAlias.equals(storedAlias.cstr()))
         iface->setAlias(info.alias);
      iface->setIfAlias(info.alias);
      changed = true;
   }
   return changed;
}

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

bool Node::updateInterfaceFromInfo(Interface *iface, const InterfaceInfo &info, const String &displayName)
{
   bool changed = UpdateMacAddress(this, iface, info);
   changed = UpdateTexts(iface, info, displayName) || changed;
   changed = UpdatePortFields(iface, info) || changed;
   return updateInterfaceAddresses(iface, info) || changed;
}

void Node::linkSubInterfaces(const InterfaceList &interfaces)
{
   for (int i = 0; i < interfaces.size(); i++)
   {
      const InterfaceInfo &info = *interfaces.get(i);
      if (info.parentIndex == 0)
      {
         std::shared_ptr<Interface> iface = findInterfaceByIndex(info.index);
         if ((iface != nullptr) && (iface->getParentInterfaceId() != 0))
         {
            iface->setParentInterfaceId(0);
            ovlog_debug_tag(DEBUG_TAG_INTERFACE_UPDATE, 6,
                            L"Node::updateInterfaceConfiguration(%ls [%u]): removed reference to parent interface from %ls [%d]", name, id,
                            iface->getName(), iface->getId());
         }
         continue;
      }
      std::shared_ptr<Interface> parent = findInterfaceByIndex(info.parentIndex);
      std::shared_ptr<Interface> iface = (parent != nullptr) ? findInterfaceByIndex(info.index) : nullptr;
      if (iface == nullptr)
         continue;
      iface->setParentInterfaceId(parent->getId());
      ovlog_debug_tag(DEBUG_TAG_INTERFACE_UPDATE, 6,
                      L"Node::updateInterfaceConfiguration(%ls [%u]): set sub-interface: %ls [%d] -> %ls [%d]", name, id, parent->getName(),
                      parent->getId(), iface->getName(), iface->getId());
   }
}

bool Node::applyInterfaceList(InterfaceList *interfaces)
{
   bool changed = false;
   ovlog_debug_tag(DEBUG_TAG_INTERFACE_UPDATE, 6, L"Node::updateInterfaceConfiguration(%ls [%u]): got %d interfaces", name, id,
                   interfaces->size());
   std::vector<std::shared_ptr<Interface>> obsolete;
   for (const std::shared_ptr<Interface> &iface : ChildInterfaces(*this))
   {
      if (IsFakeInterface(*iface) || (!IsManuallyCreated(*iface) && (interfaces->findByIfIndex(iface->getIfIndex()) == nullptr)))
         obsolete.push_back(iface);
   }
   for (const std::shared_ptr<Interface> &iface : obsolete)
      deleteObsoleteInterface(iface.get());
   changed = !obsolete.empty();

   int useAliases = ConfigReadInt(L"Objects.Interfaces.UseAliases", 0);
   for (int i = 0; i < interfaces->size(); i++)
   {
      InterfaceInfo *info = interfaces->get(i);
      String displayName = InterfaceDisplayName(*info, useAliases);
      std::shared_ptr<Interface> iface = findInterfaceByIndex(info->index);
      if (iface == nullptr)
      {
         sendPollerMsg(L"\x7Fi   Found new interface \"%ls\"\r\n", info->name);
         if (createNewInterface(info, false, false) != nullptr)
            changed = true;
         continue;
      }
      if (updateInterfaceFromInfo(iface.get(), *info, displayName))
         executeInterfaceUpdateHook(iface.get());
   }
   linkSubInterfaces(*interfaces);
   return changed;
}

void Node::createFakeInterface()
{
   InetAddress primary = getPrimaryIpAddress();
   if (!IsUsableUnicastAddress(primary))
      return;
   MacAddress mac(static_cast<size_t>(6));
   std::shared_ptr<Subnet> subnet = FindSubnetForNode(getZoneUIN(), primary);
   if (subnet != nullptr)
   {
      ovlog_debug_tag(DEBUG_TAG_INTERFACE_UPDATE, 5, L"Node::updateInterfaceConfiguration(%ls [%u]): found subnet %ls [%u]", name, id,
                      subnet->getName(), subnet->getId());
      mac = subnet->findMacAddress(primary);
   }
   ovlog_debug_tag(DEBUG_TAG_INTERFACE_UPDATE, 5, L"Node::updateInterfaceConfiguration(%ls [%u]): got MAC for unknown interface: %ls", name,
                   id, mac.toString(MacAddressNotation::COLON_SEPARATED).cstr());
   InetAddress address = primary;
   address.setMaskBits(0);
   createNewInterface(address, mac, true);
}

void Node::refreshFakeInterface(Interface *iface)
{
   InetAddress primary = getPrimaryIpAddress();
   if (!iface->getIpAddressList().hasAddress(primary))
   {
      deleteObsoleteInterface(iface);
      createFakeInterface();
      return;
   }
   std::shared_ptr<Subnet> subnet = FindSubnetForNode(getZoneUIN(), primary);
   if (subnet == nullptr)
      return;
   ovlog_debug_tag(DEBUG_TAG_INTERFACE_UPDATE, 5, L"Node::updateInterfaceConfiguration(%ls [%u]): found subnet %ls [%u]", name, id,
                   subnet->getName(), subnet->getId());
   MacAddress mac = subnet->findMacAddress(primary);
   MacAddress stored = iface->getMacAddress();
   if (!mac.isValid() || IsAllZero(mac.value(), mac.length()) || mac.equals(stored))
      return;
   String oldText = stored.toString(MacAddressNotation::COLON_SEPARATED);
   String newText = mac.toString(MacAddressNotation::COLON_SEPARATED);
   ovlog_debug_tag(DEBUG_TAG_INTERFACE_UPDATE, 5,
                   L"Node::updateInterfaceConfiguration(%ls [%u]): MAC change for unknown interface: %ls to %ls", name, id, oldText.cstr(),
                   newText.cstr());
   EventBuilder(SYS_IF_MAC_CHANGED, id)
       .param(L"interfaceObjectId", iface->getId(), L"0x%08X")
       .param(L"interfaceIndex", iface->getIfIndex())
       .param(L"interfaceName", iface->getName())
       .param(L"oldMacAddress", oldText.cstr())
       .param(L"newMacAddress", newText.cstr())
       .post();
   iface->setMacAddress(mac, true);
}

bool Node::deleteReportedInterfaces()
{
   std::vector<std::shared_ptr<Interface>> doomed;
   for (const std::shared_ptr<Interface> &iface : ChildInterfaces(*this))
      if (!IsManuallyCreated(*iface))
         doomed.push_back(iface);
   for (const std::shared_ptr<Interface> &iface : doomed)
      deleteObsoleteInterface(iface.get());
   return !doomed.empty();
}

// Without a usable list: the interfaces a capability recheck or an empty
// list leaves, and the fake interface that stands for a node that reports
// none.
bool Node::handleMissingInterfaceList(bool emptyList)
{
   bool changed = false;
   sendPollerMsg(L"\x7F"
                 L"eUnable to get interface list from node\r\n");
   ovlog_debug_tag(DEBUG_TAG_INTERFACE_UPDATE, 6, L"Node::updateInterfaceConfiguration(%ls [%u]): Unable to get interface list from node",
                   name, id);
   if ((getRuntimeFlags() & NDF_RECHECK_CAPABILITIES) != 0)
      changed = deleteReportedInterfaces();
   Interface *last = nullptr;
   int count = getInterfaceCount(&last);
   if (emptyList && ((count >= 2) || ((count == 1) && !IsFakeInterface(*last))))
   {
      ovlog_debug_tag(DEBUG_TAG_INTERFACE_UPDATE, 6, L"Node::updateInterfaceConfiguration(%ls [%u]): clearing interface list", name, id);
      changed = deleteReportedInterfaces() || changed;
      last = nullptr;
      count = getInterfaceCount(&last);
   }
   if (count == 0)
      createFakeInterface();
   else if ((count == 1) && IsFakeInterface(*last))
      refreshFakeInterface(last);
   ovlog_debug_tag(DEBUG_TAG_INTERFACE_UPDATE, 6, L"Node::updateInterfaceConfiguration(%ls [%u]): pIfList == nullptr, dwCount = %u", name,
                   id, count);
   return changed;
}

bool Node::updateInterfaceConfiguration(uint32_t requestId)
{
   sendPollerMsg(L"Checking interface configuration...\r\n");
   bool changed = deleteDuplicateInterfaces(requestId);
   std::unique_ptr<InterfaceList> interfaces(getInterfaceList());
   if ((interfaces != nullptr) && (interfaces->size() > 0))
      changed = applyInterfaceList(interfaces.get()) || changed;
   else if (!isExternalGateway())
      changed = handleMissingInterfaceList(interfaces != nullptr) || changed;
   interfaces.reset();
   checkSubnetBinding();
   sendPollerMsg(L"Interface configuration check finished\r\n");
   return changed;
}

int Node::getInterfaceCount(Interface **last)
{
   int count = 0;
   for (const std::shared_ptr<NObject> &child : childListSnapshot())
   {
      auto object = std::static_pointer_cast<NetObj>(child);
      if (object->getObjectClass() != OBJECT_INTERFACE)
         continue;
      count++;
      *last = static_cast<Interface *>(object.get());
   }
   return count;
}
