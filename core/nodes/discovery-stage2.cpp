// Stage 2 of the acceptance of a discovered address, on the poller thread:
// the addresses of the device's own interfaces against known nodes and
// subnets, the protocol filter, the "DiscoveryFilter" hook, and the node.
#include "ovcore-classes-interface.h"
#include "ovcore-classes-subnet.h"
#include "ovcore-kernel-configvars.h"
#include "ovcore-nodes-discovered-node-class.h"
#include "ovcore-nodes-discovery-pipeline.h"
#include "ovcore-nodes-newnode.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-lookup-address.h"
#include "ovcore-script-objects-snmp-transport.h"
#include "ovcore-script-objects-vm.h"
#include "ovcore-objects-usable-address.h"
#include "ovcore-topology-discovery-queue.h"
#include "ovcore-topology.h"

#include <ovlog.h>
#include <ovsl-vm.h>
#include <ovsrvflags.h>

#include <memory>

#define DEBUG_TAG L"poll.discovery"

namespace
{
bool IsDuplicateInterfaceAddress(const DiscoveredAddress &record, const InetAddress &address, const wchar_t *ifName, const wchar_t *text)
{
   String addr = address.toString();
   if (IsAddressInTopologyExcludedSubnet(record.zoneUIN, address))
   {
      ovlog_debug_tag(DEBUG_TAG, 5, L"AcceptNewNodeStage2(%ls): IP address %ls on interface %ls is in topology excluded subnet, skipping", text,
                      addr.cstr(), ifName);
      return false;
   }
   if (std::shared_ptr<Node> node = FindNodeByIP(record.zoneUIN, address))
   {
      ovlog_debug_tag(DEBUG_TAG, 4, L"AcceptNewNodeStage2(%ls): IP address %ls on interface %ls matches existing node %ls [%u]", text,
                      addr.cstr(), ifName, node->getName(), node->getId());
      return true;
   }
   if (address.getMaskBits() < 1 || address.getMaskBits() > address.getMaxMaskBits() - 2)
   {
      ovlog_debug_tag(DEBUG_TAG, 4, L"AcceptNewNodeStage2(%ls): skipping subnet check for IP address %ls/%d", text, addr.cstr(),
                      address.getMaskBits());
      return false;
   }
   if (std::shared_ptr<Subnet> subnet = FindSubnetForNode(record.zoneUIN, address))
   {
      InetAddress network = subnet->getIpAddress();
      if (address.equals(network))
      {
         ovlog_debug_tag(DEBUG_TAG, 4, L"AcceptNewNodeStage2(%ls): IP address %ls on interface %ls already known as subnet address", text,
                         addr.cstr(), ifName);
         return true;
      }
      if (address.isSubnetBroadcast(network.getMaskBits()))
      {
         ovlog_debug_tag(DEBUG_TAG, 4, L"AcceptNewNodeStage2(%ls): IP address %ls on interface %ls already known as subnet %ls broadcast address",
                         text, addr.cstr(), ifName, subnet->getName());
         return true;
      }
   }
   InetAddress own = address.getSubnetAddress();
   if (own.contains(record.ipAddr) && record.ipAddr.isSubnetBroadcast(own.getMaskBits()))
   {
      ovlog_debug_tag(DEBUG_TAG, 4, L"AcceptNewNodeStage2(%ls): IP address %ls on interface %ls is a broadcast address for subnet %ls/%d", text,
                      addr.cstr(), ifName, own.toString().cstr(), own.getMaskBits());
      return true;
   }
   if (record.ipAddr.equals(own))
   {
      ovlog_debug_tag(DEBUG_TAG, 4, L"AcceptNewNodeStage2(%ls): IP address %ls on interface %ls is a subnet address for subnet %ls/%d", text,
                      addr.cstr(), ifName, own.toString().cstr(), own.getMaskBits());
      return true;
   }
   return false;
}

bool HasDuplicateInterfaceAddress(const DiscoveredAddress &record, const wchar_t *text)
{
   const InterfaceList *interfaces = (record.filterData != nullptr) ? record.filterData->ifList.get() : nullptr;
   if (interfaces == nullptr)
      return false;
   ovlog_debug_tag(DEBUG_TAG, 5, L"AcceptNewNodeStage2(%ls): interface list available, checking for duplicates", text);
   for (int i = 0; i < interfaces->size(); i++)
   {
      const InterfaceInfo *iface = interfaces->get(i);
      if (iface->type == IFTYPE_SOFTWARE_LOOPBACK)
         continue;
      ovlog_debug_tag(DEBUG_TAG, 5, L"AcceptNewNodeStage2(%ls): checking interface %ls (ifIndex=%u type=%u)", text, iface->name, iface->index,
                      iface->type);
      for (int j = 0; j < iface->ipAddrList.size(); j++)
      {
         const InetAddress &address = iface->ipAddrList.get(j);
         if (IsUsableUnicastAddress(address) && IsDuplicateInterfaceAddress(record, address, iface->name, text))
            return true;
      }
   }
   return false;
}

bool PassesProtocolFilter(const DiscoveredAddress &record, const wchar_t *text)
{
   uint32_t filterFlags = ConfigReadULong(L"NetworkDiscovery.Filter.Flags", 0);
   ovlog_debug_tag(DEBUG_TAG, 4, L"AcceptNewNodeStage2(%ls): filter flags=%04X", text, filterFlags);
   if (!(filterFlags & DFF_CHECK_PROTOCOLS))
      return true;
   uint32_t device = (record.filterData != nullptr) ? record.filterData->flags : 0;
   bool passed = ((filterFlags & DFF_PROTOCOL_AGENT) && (device & DNF_AGENT)) || ((filterFlags & DFF_PROTOCOL_SNMP) && (device & DNF_SNMP)) ||
                 ((filterFlags & DFF_PROTOCOL_SSH) && (device & DNF_SSH));
   ovlog_debug_tag(DEBUG_TAG, 4, L"AcceptNewNodeStage2(%ls): protocol check result is %ls", text, passed ? L"true" : L"false");
   return passed;
}

// The script takes the probe's SNMP transport over as "$snmp", so it can ask
// the device more than the probe did.
bool PassesFilterHook(DiscoveredAddress &record, const wchar_t *text)
{
   ScriptVMHandle handle = CreateServerScriptVM(L"Hook::DiscoveryFilter", std::shared_ptr<NetObj>(), nullptr);
   if (!handle.isValid() || record.filterData == nullptr)
      return true;
   ovlog_debug_tag(DEBUG_TAG, 4, L"AcceptNewNodeStage2(%ls): running discovery filter hook script", text);
   std::unique_ptr<OVSL_VM> vm(handle.vm);
   vm->setGlobalVariable("$snmp", (record.snmpTransport != nullptr) ? CreateSnmpTransportScriptObject(vm.get(), record.snmpTransport.release(), 0)
                                                                     : vm->createValue());
   vm->setGlobalVariable("$node", g_ovslDiscoveredNodeClass.createObject(vm.get(), record.filterData.get()));
   OVSL_Value *argument = g_ovslDiscoveredNodeClass.createObject(vm.get(), record.filterData.get());
   if (!vm->run(1, &argument))
   {
      ovlog_debug_tag(DEBUG_TAG, 4, L"AcceptNewNodeStage2(%ls): discovery filter hook script execution error: %ls", text, vm->getErrorText());
      ReportScriptError(L"Object", nullptr, 0, vm->getErrorText(), L"Hook::DiscoveryFilter");
      return false;
   }
   const OVSL_Value *result = vm->getResult();
   bool passed = !IsHookScriptFalse(result);
   ovlog_debug_tag(DEBUG_TAG, 4, L"AcceptNewNodeStage2(%ls): discovery filter hook script result is %ls", text, passed ? L"true" : L"false");
   return passed;
}

void CreateDiscoveredNode(const DiscoveredAddress &record, const wchar_t *text)
{
   NewNodeData data(record.ipAddr, record.macAddr);
   data.zoneUIN = record.zoneUIN;
   data.origin = NODE_ORIGIN_NETWORK_DISCOVERY;
   data.discoverySource = record.sourceType;
   data.doConfPoll = true;
   if (record.snmpSecurity != nullptr)
   {
      data.snmpSecurity = std::make_unique<SNMP_SecurityContext>(*record.snmpSecurity);
      data.snmpPort = record.snmpPort;
      data.snmpVersion = static_cast<SNMP_Version>(record.snmpVersion);
   }
   data.agentPort = record.agentPort;
   data.agentSecret = record.agentSecret;
   if (record.sshPort != 0)
   {
      data.sshLogin = record.sshLogin;
      data.sshPassword = record.sshPassword;
      data.sshKeyId = record.sshKeyId;
      data.sshPort = record.sshPort;
   }
   ovlog_debug_tag(DEBUG_TAG, 6, L"CreateDiscoveredNode(%ls): processing creation request", text);
   if (FindNodeByIP(record.zoneUIN, record.ipAddr) != nullptr || FindSubnetByIP(record.zoneUIN, record.ipAddr) != nullptr)
   {
      ovlog_debug_tag(DEBUG_TAG, 4, L"CreateDiscoveredNode(%ls): node already exist in database", text);
      return;
   }
   if (PollNewNode(&data, nullptr) != nullptr)
      ovlog_debug_tag(DEBUG_TAG, 6, L"CreateDiscoveredNode(%ls): initial poll completed", text);
   else
      ovlog_debug_tag(DEBUG_TAG, 6, L"CreateDiscoveredNode(%ls): node object creation failed", text);
}

bool AcceptStage2(DiscoveredAddress &record, const wchar_t *text)
{
   if (HasDuplicateInterfaceAddress(record, text))
      return false;
   return record.ignoreFilter || (PassesProtocolFilter(record, text) && PassesFilterHook(record, text));
}
} // namespace

void ProcessDiscoveredAddressStage2(DiscoveredAddress *record)
{
   std::unique_ptr<DiscoveredAddress> owned(record);
   String text = record->ipAddr.toString();
   ovlog_debug_tag(DEBUG_TAG, 4, L"DiscoveredAddressPoller: stage 2 processing for address %ls/%d in zone %d (source type %ls, source node [%u])",
                   text.cstr(), record->ipAddr.getMaskBits(), record->zoneUIN, GetDiscoveredAddressSourceTypeAsText(record->sourceType),
                   record->sourceNodeId);
   bool live = !IsServerFlagSet(AF_SHUTDOWN) && IsDiscoveredAddressQueued(*record);
   if (live && DuplicatesCheck(record) && AcceptStage2(*record, text.cstr()))
   {
      ovlog_debug_tag(DEBUG_TAG, 6, L"ProcessDiscoveredAddressStage2(%ls): address accepted", text.cstr());
      CreateDiscoveredNode(*record, text.cstr());
   }
   else if (live)
   {
      ovlog_debug_tag(DEBUG_TAG, 6, L"ProcessDiscoveredAddressStage2(%ls): address discarded", text.cstr());
   }
   ReleaseDiscoveredAddress(*record);
}
