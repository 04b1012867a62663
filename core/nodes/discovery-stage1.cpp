// Stage 1 of the acceptance of a discovered address, run as a job of the
// pool "DISCOVERY": the cheap checks (duplicates, MAC address, the
// "AcceptNewNode" hook, devices known by MAC address, modules, the address
// range) before the network probes and the collection of device data.
#include "ovcore-classes-interface.h"
#include "ovcore-classes-subnet.h"
#include "ovcore-kernel-configvars.h"
#include "ovcore-kernel-modules.h"
#include "ovcore-nodes-discovery-pipeline.h"
#include "ovcore-nodes-discovery-probe.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-lookup-address.h"
#include "ovcore-script-objects-vm.h"
#include "ovcore-topology-discovery-queue.h"

#include <ovlog.h>
#include <ovsl-netclasses.h>
#include <ovsl-vm.h>
#include <ovsrvflags.h>
#include <ovthread.h>

#include <memory>

#define DEBUG_TAG L"poll.discovery"

namespace
{
constexpr int MAC_LOOKUP_TRIES = 5;

bool IsKnownMac(const MacAddress &mac)
{
   return mac.length() > 0 && mac.isValid();
}

// False rejects (a broadcast MAC address); an address without a MAC
// address found goes on with it unknown.
bool LookupMacAddress(DiscoveredAddress *record, const wchar_t *text)
{
   if (IsKnownMac(record->macAddr))
      return true;
   ovlog_debug_tag(DEBUG_TAG, 6, L"AcceptNewNodeStage1(%ls): MAC address is not known, will lookup in ARP caches", text);
   std::shared_ptr<Subnet> subnet = FindSubnetForNode(record->zoneUIN, record->ipAddr);
   if (subnet == nullptr)
   {
      ovlog_debug_tag(DEBUG_TAG, 6, L"AcceptNewNodeStage1(%ls): cannot find matching subnet", text);
      return true;
   }
   MacAddress mac = subnet->findMacAddress(record->ipAddr);
   if (!IsKnownMac(mac))
   {
      ovlog_debug_tag(DEBUG_TAG, 6, L"AcceptNewNodeStage1(%ls): MAC address not found", text);
      return true;
   }
   if (mac.isBroadcast())
   {
      ovlog_debug_tag(DEBUG_TAG, 4, L"AcceptNewNodeStage1(%ls): broadcast MAC address", text);
      return false;
   }
   ovlog_debug_tag(DEBUG_TAG, 6, L"AcceptNewNodeStage1(%ls): found MAC address %ls", text, mac.toString().cstr());
   record->macAddr = mac;
   return true;
}

bool PassesAcceptHook(const DiscoveredAddress &record, const wchar_t *text)
{
   ScriptVMHandle handle = CreateServerScriptVM(L"Hook::AcceptNewNode", std::shared_ptr<NetObj>(), nullptr);
   if (!handle.isValid())
      return true;
   std::unique_ptr<OVSL_VM> vm(handle.vm);
   bool macKnown = IsKnownMac(record.macAddr);
   vm->setGlobalVariable("$ipAddress", vm->createObjectValue(&g_ovslInetAddressClass, new InetAddress(record.ipAddr)));
   vm->setGlobalVariable("$ipAddr", vm->createValue(text));
   vm->setGlobalVariable("$ipNetMask", vm->createValue(static_cast<int32_t>(record.ipAddr.getMaskBits())));
   vm->setGlobalVariable("$macAddress",
                         macKnown ? vm->createObjectValue(&g_ovslMacAddressClass, new MacAddress(record.macAddr)) : vm->createValue());
   vm->setGlobalVariable("$macAddr", macKnown ? vm->createValue(record.macAddr.toString().cstr()) : vm->createValue());
   vm->setGlobalVariable("$zoneUIN", vm->createValue(record.zoneUIN));
   if (!vm->run())
   {
      ovlog_debug_tag(DEBUG_TAG, 4, L"AcceptNewNodeStage1(%ls): rejected because of hook script execution error (%ls)", text,
                      vm->getErrorText());
      return false;
   }
   if (IsHookScriptFalse(vm->getResult()))
   {
      ovlog_debug_tag(DEBUG_TAG, 4, L"AcceptNewNodeStage1(%ls): rejected by hook script", text);
      return false;
   }
   return true;
}

// The node whose interface has the address's MAC address: its primary
// address moves to the new address, or it is polled again when it already
// has both. False when a live interface holds the MAC address (the address
// is then rejected); true when none does.
void UpdateNodeOfKnownInterface(DiscoveredAddress *record, const Interface &iface, Node &node, const wchar_t *text)
{
   InetAddress primary = node.getPrimaryIpAddress();
   ovlog_debug_tag(DEBUG_TAG, 4, L"AcceptNewNodeStage1(%ls): node with MAC address %ls already exist in database with IP %ls and name %ls",
                   text, record->macAddr.toString().cstr(), primary.toString().cstr(), node.getName());
   if (!iface.getIpAddressList().hasAddress(primary))
      return;
   std::unique_ptr<InterfaceList> interfaces(node.getInterfaceList());
   if (interfaces != nullptr && interfaces->findByIpAddress(record->ipAddr) != nullptr && interfaces->findByIpAddress(primary) != nullptr)
   {
      ovlog_debug_tag(DEBUG_TAG, 4, L"AcceptNewNodeStage1(%ls): forcing configuration poll for node %ls [%u]", text, node.getName(),
                      node.getId());
      node.forceConfigurationPoll();
      return;
   }
   node.changeIPAddress(record->ipAddr);
   ovlog_debug_tag(DEBUG_TAG, 4, L"AcceptNewNodeStage1(%ls): primary IP address for existing node %ls [%u] changed from %ls to %ls", text,
                   node.getName(), node.getId(), primary.toString().cstr(), text);
}

bool IsNewMacAddress(DiscoveredAddress *record, const wchar_t *text)
{
   if (!IsKnownMac(record->macAddr))
      return true;
   for (int i = 0; i < MAC_LOOKUP_TRIES; i++)
   {
      std::shared_ptr<Interface> iface = FindInterfaceByMAC(record->macAddr);
      if (iface == nullptr)
         return true;
      if (!HostIsReachable(record, false))
      {
         ovlog_debug_tag(DEBUG_TAG, 4, L"AcceptNewNodeStage1(%ls): found existing interface with same MAC address, but new IP is not reachable",
                         text);
         return false;
      }
      std::shared_ptr<Node> node = iface->getParentNode();
      if (!iface->isDeleteInitiated() && node != nullptr)
      {
         UpdateNodeOfKnownInterface(record, *iface, *node, text);
         return false;
      }
      ThreadSleepMs(100);
   }
   ovlog_debug_tag(DEBUG_TAG, 4, L"AcceptNewNodeStage1(%ls): found existing but marked for deletion interface with same MAC address", text);
   return false;
}

bool PassesModules(const DiscoveredAddress &record, const wchar_t *text)
{
   if (IsServerFlagSet(AF_SHUTDOWN))
      return true;
   return !ForEachModuleEntry(&OVMODULE::pfAcceptNewNode,
                              [&](const OVMODULE &module, auto hook)
                              {
                                 if (hook(record.ipAddr, record.zoneUIN, record.macAddr))
                                    return false;
                                 ovlog_debug_tag(DEBUG_TAG, 4, L"AcceptNewNodeStage1(%ls): rejected by module %ls", text, module.name);
                                 return true;
                              });
}

bool PassesAddressRange(const DiscoveredAddress &record, const wchar_t *text)
{
   uint32_t filterFlags = ConfigReadULong(L"NetworkDiscovery.Filter.Flags", 0);
   ovlog_debug_tag(DEBUG_TAG, 4, L"AcceptNewNodeStage1(%ls): filter flags=%04X", text, filterFlags);
   if (!(filterFlags & DFF_CHECK_ADDRESS_RANGE) || record.ignoreFilter)
      return true;
   ovlog_debug_tag(DEBUG_TAG, 4, L"AcceptNewNodeStage1(%ls): filter - checking address range", text);
   bool inRange = IsInDiscoveryFilterRange(record);
   ovlog_debug_tag(DEBUG_TAG, 4, L"AcceptNewNodeStage1(%ls): filter - range check result is %ls", text, inRange ? L"true" : L"false");
   return inRange;
}

bool AcceptStage1(DiscoveredAddress *record, const wchar_t *text)
{
   if (!DuplicatesCheck(record) || !LookupMacAddress(record, text) || !PassesAcceptHook(*record, text) || !IsNewMacAddress(record, text) ||
       !PassesModules(*record, text) || !PassesAddressRange(*record, text))
      return false;
   if (!HostIsReachable(record, true))
   {
      ovlog_debug_tag(DEBUG_TAG, 4, L"AcceptNewNodeStage1(%ls): host is not reachable", text);
      return false;
   }
   CollectDiscoveredDeviceData(record);
   return true;
}
} // namespace

// A text, even "false", is true: only null, a false boolean and numeric
// zero refuse.
bool IsHookScriptFalse(const OVSL_Value *result)
{
   return result == nullptr || result->isNull() || ((result->isBoolean() || result->isNumeric()) && result->isFalse());
}

void ProcessDiscoveredAddressStage1(DiscoveredAddress *record)
{
   std::unique_ptr<DiscoveredAddress> owned(record);
   if (IsServerFlagSet(AF_SHUTDOWN) || !IsDiscoveredAddressQueued(*record))
      return;
   String text = record->ipAddr.toString();
   if (AcceptStage1(record, text.cstr()))
   {
      PutDiscoveredAddressForStage2(owned.release());
      return;
   }
   ovlog_debug_tag(DEBUG_TAG, 6, L"ProcessDiscoveredAddressStage1(%ls): address discarded", text.cstr());
   ReleaseDiscoveredAddress(*record);
}
