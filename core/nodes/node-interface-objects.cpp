// Creating and deleting a node's interface objects, with the subnets each
// address binds the node to.
#include "ovcore-classes-cluster.h"
#include "ovcore-classes-interface.h"
#include "ovcore-classes-subnet.h"
#include "ovcore-kernel-configvars.h"
#include "ovcore-events-builder.h"
#include "ovcore-events-codes.h"
#include "ovcore-nodes-creation-hook.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-insert.h"
#include "ovcore-objects-lookup-address.h"
#include "ovcore-script-objects-vm.h"
#include "ovcore-objects-usable-address.h"
#include "ovcore-topology.h"
#include "ovcore-objects-memory.h"
#include "interface-display-name.h"
#include "node-interface-sync-internal.h"

#include <ovlog.h>
#include <ovsl-vm.h>
#include <ovsrvndd.h>

#include <algorithm>
#include <cstring>
#include <vector>

// Builds interface objects from device records and removes them again, keeping the node's subnet
// links in step. createNewInterface first works out masks and subnets, which may rewrite the
// record's addresses, then builds the object from that record, lets the creation hook judge it,
// inserts and links it, posts the event, and only then binds the node to the subnets. An interface
// that is turned down on the way thus leaves no subnet links behind. deleteInterface undoes the
// binding, except where another interface of the node still has an address in the subnet.
#define DEBUG_TAG_INTERFACE_OBJECTS L"node.iface"

// Each text completes a log sentence that already holds the script name, as in: hook script "X"
// not found.
const wchar_t *CreationHookOutcome::unavailableText() const
{
   switch (reason)
   {
      case SCRIPT_IS_MISSING:
         return L"not found";
      case SCRIPT_IS_EMPTY:
         return L"is empty";
      default:
         return L"cannot be loaded";
   }
}

// Runs a hook script on the node and reduces the run to one of four verdicts. UNAVAILABLE (no
// script to run) and FAILED (a runtime error) are kept apart because createInterfaceObject lets
// the interface through on the first and blocks it on the second.
CreationHookOutcome NodeInterfaceSync::runCreationHook(Node &node, const wchar_t *scriptName, NetObj *candidate)
{
   CreationHookOutcome outcome;
   ScriptVMHandle handle = CreateServerScriptVM(scriptName, node.self(), nullptr);
   if (!handle.isValid())
   {
      outcome.verdict = CreationHookVerdict::UNAVAILABLE;
      outcome.reason = handle.reason;
      return outcome;
   }
   OVSL_VM *vm = handle.vm;
   // Without a candidate the script is run with no arguments, and the null value is not used.
   OVSL_Value *argument = (candidate != nullptr) ? candidate->createOVSLObject(vm) : nullptr;
   if (vm->run((candidate != nullptr) ? 1 : 0, &argument))
   {
      // The script's result is read for truth only. It belongs to the VM, so verdict and error
      // text are taken before the VM is deleted below.
      outcome.verdict = vm->getResult()->isTrue() ? CreationHookVerdict::ACCEPTED : CreationHookVerdict::REJECTED;
   }
   else
   {
      outcome.verdict = CreationHookVerdict::FAILED;
      outcome.errorText = vm->getErrorText();
      ReportScriptError(L"Object", &node, 0, vm->getErrorText(), L"%ls", scriptName);
   }
   delete vm;
   return outcome;
}

// Makes the object name from a record. For ifName eth0 and alias uplink, setting 1 gives "uplink",
// 2 gives "uplink (eth0)", 3 gives "eth0 (uplink)", and other values give "eth0". The result is
// cut to 63 characters.
String InterfaceDisplayName(const InterfaceInfo &info, int useAliases)
{
   // A record without a name falls back to its description, and without an alias the setting makes
   // no difference.
   const wchar_t *ifName = (info.name[0] != 0) ? info.name : info.description;
   if (info.alias[0] == 0)
      return String(ifName).left(63);
   StringBuffer text;
   switch (useAliases)
   {
      case 1:
         text.append(info.alias);
         break;
      case 2:
         text.append(info.alias).append(L" (").append(ifName).append(L")");
         break;
      case 3:
         text.append(ifName).append(L" (").append(info.alias).append(L")");
         break;
      default:
         text.append(ifName);
         break;
   }
   return String(text).left(63);
}

// Being fake matters only for setting 1, where a fake interface gets UP instead of AUTO. Setting 2
// ignores the state for both kinds, and other values expect UP.
static int DefaultExpectedState(bool fakeInterface)
{
   switch (ConfigReadInt(L"Objects.Interfaces.DefaultExpectedState", 0))
   {
      case 2:
         return IF_EXPECTED_STATE_IGNORE;
      case 1:
         return fakeInterface ? IF_EXPECTED_STATE_UP : IF_EXPECTED_STATE_AUTO;
      default:
         return IF_EXPECTED_STATE_UP;
   }
}

static std::shared_ptr<Interface> NewInterface(const InterfaceInfo &info, int32_t zoneUIN, bool syntheticMask)
{
   // A record without a name is built from its addresses alone, and this constructor takes the
   // synthetic mark directly; the longer one below does not, so there the flag is set afterwards.
   if (info.name[0] == 0)
      return MakeObject<Interface>(info.ipAddrList, zoneUIN, syntheticMask);
   String objectName = InterfaceDisplayName(info, ConfigReadInt(L"Objects.Interfaces.UseAliases", 0));
   // An empty description is replaced by the ifName.
   const wchar_t *description = (info.description[0] != 0) ? info.description : info.name;
   auto iface = MakeObject<Interface>(objectName.cstr(), info.name, description, info.index, info.ipAddrList, info.type, zoneUIN);
   if (syntheticMask)
      iface->setFlags(iface->getFlags() | IF_SYNTHETIC_MASK);
   return iface;
}

static void ApplyInterfaceRecord(Interface *iface, const InterfaceInfo &info, bool manuallyCreated)
{
   iface->setIfAlias(info.alias);
   iface->setMacAddress(MacAddress(info.macAddr, sizeof(info.macAddr)), false);
   iface->setBridgePortNumber(info.bridgePort);
   // The location is stored either way; only the first call also marks the interface as a physical
   // port, which findInterfaceByLocation requires.
   if (info.isPhysicalPort)
      iface->setPhysicalPort(info.location);
   else
      iface->setPhysicalLocation(info.location);
   // Starts from the current flags so that a synthetic mask mark set by NewInterface is kept.
   uint32_t flags = iface->getFlags();
   if (manuallyCreated)
      flags |= IF_CREATED_MANUALLY;
   if (info.excludeFromTopology)
      flags |= IF_EXCLUDE_FROM_TOPOLOGY;
   iface->setFlags(flags);
   iface->setMtu(info.mtu);
   iface->setSpeed(info.speed);
   iface->setIfTableSuffix(info.ifTableSuffixLength, info.ifTableSuffix);
   wchar_t expandedName[NObject::NAME_SIZE];
   // Expansion comes last and writes to a separate buffer, as the current name is its input.
   iface->expandName(iface->getName(), expandedName);
   iface->setName(expandedName);
}

std::shared_ptr<Interface> NodeInterfaceSync::createInterfaceObject(Node &node, const InterfaceInfo &info, bool manuallyCreated,
                                                                    bool fakeInterface, bool syntheticMask)
{
   std::shared_ptr<Interface> iface = NewInterface(info, node.getZoneUIN(), syntheticMask);
   // The record and the expected state are applied before the hook runs, so the script sees the
   // interface filled in.
   ApplyInterfaceRecord(iface.get(), info, manuallyCreated);
   iface->setExpectedStateInternal(DefaultExpectedState(fakeInterface));
   // A manually created interface is not shown to the hook, so a filter script can't block it.
   if (manuallyCreated)
      return iface;

   static const wchar_t HOOK_NAME[] = L"Hook::CreateInterface";
   CreationHookOutcome outcome = runCreationHook(node, HOOK_NAME, iface.get());
   // A hook that can't be loaded does not filter: the interface is accepted.
   if (outcome.verdict == CreationHookVerdict::UNAVAILABLE)
   {
      ovlog_debug_tag(DEBUG_TAG_INTERFACE_OBJECTS, 7, L"Node::createInterfaceObject(%ls [%u]): hook script \"%ls\" %ls", node.name, node.id,
                      HOOK_NAME, outcome.unavailableText());
      return iface;
   }
   // There is no return here: after a runtime error the verdict is not ACCEPTED, so the interface
   // is also logged as rejected and dropped below.
   if (outcome.verdict == CreationHookVerdict::FAILED)
   {
      ovlog_debug_tag(DEBUG_TAG_INTERFACE_OBJECTS, 4, L"Node::createInterfaceObject(%ls [%u]): hook script execution error: %ls", node.name,
                      node.id, outcome.errorText.cstr());
      node.sendPollerMsg(L"\x7F"
                         L"e   Runtime error in interface creation hook script for interface \"%ls\" (%ls)\r\n",
                         iface->getName(), outcome.errorText.cstr());
   }
   bool accepted = (outcome.verdict == CreationHookVerdict::ACCEPTED);
   ovlog_debug_tag(DEBUG_TAG_INTERFACE_OBJECTS, 6, L"Node::createInterfaceObject(%ls [%u]): interface \"%ls\" (ifIndex=%d) %ls by filter",
                   node.name, node.id, iface->getName(), info.index, accepted ? L"accepted" : L"rejected");
   if (accepted)
      return iface;
   node.sendPollerMsg(L"\x7Fw   Creation of interface object \"%ls\" blocked by filter\r\n", iface->getName());
   return nullptr;
}

// Keeps a mask length within the address family: with a maximum of 32, 40 becomes 32 and -1
// becomes 0.
static int ClampedMask(int bits, int maxBits)
{
   return std::min(std::max(bits, 0), maxBits);
}

// Where the interface's addresses bind the node: subnets that exist and
// addresses whose subnets are to be made, and whether a mask was assumed.
struct InterfaceSubnets
{
   std::vector<std::shared_ptr<Subnet>> existing;
   std::vector<InetAddress> toCreate;
   bool syntheticMask = false;
};

// An address without a mask takes the subnet's, else the default one,
// which is then assumed; an address outside every subnet is narrowed to
// a network no subnet of the zone has yet.
void NodeInterfaceSync::bindAddressToSubnet(Node &node, InterfaceInfo *info, InetAddress address, InterfaceSubnets *subnets)
{
   int32_t zoneUIN = node.getZoneUIN();
   InetAddress host = address;
   // The lookup uses a copy with a full-length mask, so the address's own mask, which may be 0,
   // has no say in which subnet is found.
   host.setMaskBits(host.getMaxMaskBits());
   std::shared_ptr<Subnet> subnet = FindSubnetForNode(zoneUIN, host);
   if (subnet != nullptr)
   {
      if (address.getMaskBits() == 0)
      {
         address.setMaskBits(ClampedMask(subnet->getIpAddress().getMaskBits(), address.getMaxMaskBits()));
         info->ipAddrList.replace(address);
      }
      subnets->syntheticMask = subnet->isSyntheticMask();
      subnets->existing.push_back(subnet);
      return;
   }
   if (address.getMaskBits() == 0)
   {
      bool v4 = (address.getFamily() == AF_INET);
      int bits = v4 ? ConfigReadInt(L"Objects.Subnets.DefaultSubnetMaskIPv4", 24) : ConfigReadInt(L"Objects.Subnets.DefaultSubnetMaskIPv6", 64);
      address.setMaskBits(ClampedMask(bits, address.getMaxMaskBits()));
      info->ipAddrList.replace(address);
      subnets->syntheticMask = true;
   }
   InetAddress network = address;
   // Networks need at least two host bits, so IPv4 masks up to /30 and IPv6 masks up to /126
   // qualify; a /31 or /32 address creates no subnet, and AdjustSubnetMask is not even called for
   // it.
   if ((address.getMaskBits() <= address.getMaxMaskBits() - 2) && AdjustSubnetMask(network, zoneUIN))
   {
      // Only the mask is taken back from the adjusted network; the host part of the address stays.
      // If a /24 was narrowed to /26, the interface and its future subnet both use /26.
      address.setMaskBits(network.getMaskBits());
      info->ipAddrList.replace(address);
      subnets->toCreate.push_back(address);
   }
}

// A new interface below the node, made from the record, inserted,
// linked and announced (SYS_IF_ADDED); none when "Hook::CreateInterface"
// rejects it or the link is refused. Unless it is a loopback, each
// usable address (not reserved, not a sync address of the node's
// cluster) binds the node to the subnet that holds it, taking that
// subnet's mask when it has none; an address outside every subnet gets
// the default mask ("Objects.Subnets.DefaultSubnetMaskIPv4", "...IPv6",
// marked synthetic), narrowed to a network the zone does not have, and
// its subnet is created. A fake interface expects "UP" where a real one
// would expect "AUTO".
std::shared_ptr<Interface> Node::createNewInterface(InterfaceInfo *info, bool manuallyCreated, bool fakeInterface)
{
   ovlog_debug_tag(
       DEBUG_TAG_INTERFACE_OBJECTS, 5,
       L"Node::createNewInterface(\"%ls\", ifIndex=%u, ifType=%u, bp=%d, chassis=%u, module=%u, pic=%u, port=%u) called for node %ls [%u]",
       info->name, info->index, info->type, info->bridgePort, info->location.chassis, info->location.module, info->location.pic,
       info->location.port, name, id);
   for (int i = 0; i < info->ipAddrList.size(); i++)
      ovlog_debug_tag(DEBUG_TAG_INTERFACE_OBJECTS, 5, L"Node::createNewInterface(%ls): IP address %ls/%d", info->name,
                      info->ipAddrList.get(i).toString().cstr(), info->ipAddrList.get(i).getMaskBits());

   InterfaceSubnets subnets;
   if (info->type != IFTYPE_SOFTWARE_LOOPBACK)
   {
      std::shared_ptr<Cluster> cluster = getCluster();
      // The loop runs over a copy because bindAddressToSubnet replaces entries in the record's own
      // list.
      InetAddressList addresses = info->ipAddrList;
      for (int i = 0; i < addresses.size(); i++)
      {
         const InetAddress &address = addresses.get(i);
         // An address that fails these tests keeps its place in the record and on the interface;
         // it just binds the node to no subnet.
         bool add = IsUsableUnicastAddress(address) && !address.isReserved() && ((cluster == nullptr) || !cluster->isSyncAddr(address)) &&
                    !IsAddressInTopologyExcludedSubnet(getZoneUIN(), address);
         ovlog_debug_tag(DEBUG_TAG_INTERFACE_OBJECTS, 5, L"Node::createNewInterface: node=%ls [%d] ip=%ls/%d cluster=%ls [%d] add=%ls", name, id,
                         address.toString().cstr(), address.getMaskBits(), (cluster != nullptr) ? cluster->getName() : L"(null)",
                         (cluster != nullptr) ? cluster->getId() : 0, add ? L"true" : L"false");
         if (add)
            NodeInterfaceSync::bindAddressToSubnet(*this, info, address, &subnets);
      }
   }

   // Must follow the loop above, since the object is built from the corrected addresses and the
   // synthetic mark found there.
   std::shared_ptr<Interface> iface =
       NodeInterfaceSync::createInterfaceObject(*this, *info, manuallyCreated, fakeInterface, subnets.syntheticMask);
   if (iface == nullptr)
      return nullptr;
   if (!NetObjInsert(iface, true, false))
      return nullptr;
   // The object has already been inserted at this point, so a refused link has to delete it again.
   if (!NetObj::linkObjects(self(), iface))
   {
      iface->deleteObject();
      return nullptr;
   }
   // While the node itself is unpublished, its new interface stays so as well.
   if (!m_isUnpublished)
      iface->publish();

   // The event carries one address only, even if the interface has several.
   InetAddress first = iface->getFirstIpAddress();
   EventBuilder(SYS_IF_ADDED, id)
       .param(L"interfaceObjectId", iface->getId())
       .param(L"interfaceName", iface->getName())
       .param(L"interfaceIpAddress", first)
       .param(L"interfaceNetmask", static_cast<int32_t>(first.getMaskBits()))
       .param(L"interfaceIndex", iface->getIfIndex())
       .post();

   // The subnets collected earlier take effect here. For an interface excluded from topology they
   // are dropped, though masks corrected on the way stay on it.
   if (!iface->isExcludedFromTopology())
   {
      auto node = std::static_pointer_cast<Node>(self());
      for (const std::shared_ptr<Subnet> &subnet : subnets.existing)
         subnet->addNode(node);
      for (InetAddress &address : subnets.toCreate)
         NodeInterfaceSync::createSubnet(*this, address, subnets.syntheticMask);
   }
   return iface;
}

std::shared_ptr<Interface> Node::createNewInterface(const InetAddress &address, const MacAddress &macAddress, bool fakeInterface)
{
   InterfaceInfo info(1);
   // This type is not the loopback type, so the address goes through subnet binding in the main
   // overload.
   info.type = IFTYPE_OTHER;
   info.ipAddrList.add(address);
   // A MAC address of another length is left out, as the copy reads exactly the size of the
   // record's field.
   if ((macAddress.length() == sizeof(info.macAddr)) && macAddress.isValid())
      memcpy(info.macAddr, macAddress.value(), sizeof(info.macAddr));
   return createNewInterface(&info, false, fakeInterface);
}

void Node::deleteInterface(Interface *iface)
{
   ovlog_debug_tag(DEBUG_TAG_INTERFACE_OBJECTS, 5, L"Node::deleteInterface(node=%ls [%u], interface=%ls [%u])", name, id, iface->getName(),
                   iface->getId());
   // Mirrors creation: an excluded interface never bound the node to a subnet through
   // createNewInterface, so nothing is unlinked.
   if (!iface->isExcludedFromTopology())
   {
      InetAddressList addresses = iface->getIpAddressList();
      for (int i = 0; i < addresses.size(); i++)
      {
         const InetAddress &address = addresses.get(i);
         bool sharedByAnother =
             NodeInterfaceSync::findInterface(
                 *this, [&](const Interface &other)
                 { return (&other != iface) && other.getIpAddressList().findSameSubnetAddress(address).isValid(); }) != nullptr;
         if (sharedByAnother)
            continue;
         std::shared_ptr<Subnet> subnet = FindSubnetForNode(getZoneUIN(), address);
         if (subnet != nullptr)
            NetObj::unlinkObjects(subnet, self());
         ovlog_debug_tag(DEBUG_TAG_INTERFACE_OBJECTS, 5, L"Node::deleteInterface(node=%ls [%u], interface=%ls [%u]): unlinked from subnet %ls [%u]",
                         name, id, iface->getName(), iface->getId(), (subnet != nullptr) ? subnet->getName() : L"(null)",
                         (subnet != nullptr) ? subnet->getId() : 0);
      }
   }
   // Comes last, because the steps above still read the interface's addresses, name and id.
   iface->deleteObject();
}

void Node::deleteObsoleteInterface(Interface *iface)
{
   sendPollerMsg(L"\x7Fw   Interface \"%ls\" no longer exists\r\n", iface->getName());
   // Message and event are produced before the deletion, while the interface's name, index and
   // address can still be read.
   InetAddress first = iface->getFirstIpAddress();
   EventBuilder(SYS_IF_DELETED, id)
       .param(L"interfaceIndex", iface->getIfIndex())
       .param(L"interfaceName", iface->getName())
       .param(L"interfaceIpAddress", first)
       .param(L"interfaceMask", static_cast<int32_t>(first.getMaskBits()))
       .post();
   deleteInterface(iface);
}
