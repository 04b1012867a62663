// A client's change of a node, shared by the message and the JSON form: the
// checks that look at other objects, and the change applied once the whole
// request passed.
#include "node-change.h"

#include "ovcore-classes-interface.h"
#include "ovcore-comm-cert-mapping.h"
#include "ovcore-comm-tunnels.h"
#include "ovcore-config-tools-resolver.h"
#include "ovcore-kernel-configvars.h"
#include "ovcore-kernel-thread-pools.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-lookup-address.h"
#include "ovcore-objects-lookup.h"
#include "node-access-internal.h"
#include "node-change-internal.h"

#include <ovlog.h>
#include <ovrcc.h>
#include <ovsrvflags.h>
#include <ovtext.h>
#include <ovthreadpool.h>

#include <cctype>
#include <cstring>

// Checks a client's requested change of a node and applies it as a whole. Once a request has been
// read into a NodeChange, applyCheckedChangeLocked() runs the look-ups that involve other objects
// and, if they pass, applyChangeLocked() copies the present values into the node. The caller holds
// the node's mutex throughout, except that checkChangeLookups() releases it while it works. Values
// absent from the NodeChange leave their fields alone. Follow-up work that reaches other objects
// is queued to the main thread pool, with a shared pointer that keeps the node alive.
bool ParseCertificateFingerprint(const char *text, std::array<uint8_t, 32> *fingerprint)
{
   // A fingerprint of 32 bytes needs exactly 64 hexadecimal digits. Text with colons or spaces
   // between the bytes is refused, by its length or by the digit test below.
   if (strlen(text) != fingerprint->size() * 2)
      return false;
   for (const char *c = text; *c != 0; c++)
   {
      if (!isxdigit(static_cast<unsigned char>(*c)))
         return false;
   }
   return StrToBinA(text, fingerprint->data(), fingerprint->size()) == fingerprint->size();
}

// Compares each name with the ones before it, ignoring case, so "Core" and "core" in one list are
// refused. An empty list passes.
uint32_t CheckAdditionalSnmpAgentNames(const std::vector<AdditionalSnmpAgent> &agents)
{
   for (size_t i = 0; i < agents.size(); i++)
   {
      for (size_t j = 0; j < i; j++)
      {
         if (ov_wcsicmp(agents[i].getName(), agents[j].getName()) == 0)
            return RCC_INVALID_ARGUMENT;
      }
   }
   return RCC_SUCCESS;
}

SNMP_Version NodeChangeSteps::withMinimumSnmpVersion(const Node &node, SNMP_Version requested)
{
   SNMP_Version minimum = node.getSnmpMinVersion();
   // The minimum only ever raises a version: a request for version 2c under a minimum of 3 becomes
   // 3, while a request for 3 under a minimum of 2c stays 3. SNMP_VERSION_DEFAULT means no minimum
   // and must be ruled out before the comparison.
   return ((minimum != SNMP_VERSION_DEFAULT) && (minimum > requested)) ? minimum : requested;
}

bool NodeChangeSteps::isAddressTakenByOther(const Node &node, const InetAddress &address, int32_t zoneUIN)
{
   std::shared_ptr<Node> holder = FindNodeByIP(zoneUIN, address);
   // The node's own hold on the address is no conflict, so setting the primary address it already
   // has passes. A subnet found for the address is a conflict whichever node asks.
   return ((holder != nullptr) && (holder->getId() != node.id)) || (FindSubnetByIP(zoneUIN, address) != nullptr);
}

uint32_t NodeChangeSteps::checkPrimaryAddress(const Node &node, const InetAddress &address, bool externalGateway, int32_t zoneUIN)
{
   // The address of an external gateway need not be on any of its known interfaces nor be unique,
   // so neither test applies.
   if (externalGateway)
      return RCC_SUCCESS;
   if (node.findInterfaceByIP(address) == nullptr)
      return RCC_INVALID_IP_ADDRESS;
   return isAddressTakenByOther(node, address, zoneUIN) ? RCC_ADDRESS_IN_USE : RCC_SUCCESS;
}

// A name that does not resolve is taken: the configuration poll reads the
// node again under it.
uint32_t NodeChangeSteps::checkPrimaryName(const Node &node, const String &hostName, bool externalGateway, int32_t zoneUIN)
{
   InetAddress resolved = ResolveHostName(zoneUIN, hostName.cstr(), 0);
   if (!resolved.isValid() || externalGateway || (node.findInterfaceByIP(resolved) != nullptr))
      return RCC_SUCCESS;
   return isAddressTakenByOther(node, resolved, zoneUIN) ? RCC_ADDRESS_IN_USE : RCC_SUCCESS;
}

uint32_t NodeChangeSteps::checkChangeLookups(Node &node, NodeChange *change)
{
   // Copied while the mutex is still held, because the checks below run without it.
   bool externalGateway = (node.m_flags & NF_EXTERNAL_GATEWAY) != 0;
   int32_t zoneUIN = node.m_zoneUIN;
   // The look-ups go to other objects and may resolve a host name, which must not happen under the
   // node's mutex. Other threads can change the node in this gap, so callers must not rely on node
   // state they read before the call.
   node.m_mutex.unlock();
   // The custom attribute lock comes before m_mutex.
   if (change->snmpVersion)
      change->snmpVersion = withMinimumSnmpVersion(node, *change->snmpVersion);
   uint32_t rcc = RCC_SUCCESS;
   if (change->primaryAddress)
      rcc = checkPrimaryAddress(node, *change->primaryAddress, externalGateway, zoneUIN);
   if ((rcc == RCC_SUCCESS) && change->primaryName)
      rcc = checkPrimaryName(node, *change->primaryName, externalGateway, zoneUIN);
   if ((rcc == RCC_SUCCESS) && change->pollerNode && (*change->pollerNode != 0) &&
       (FindObjectById(*change->pollerNode, OBJECT_NODE) == nullptr))
      rcc = RCC_INVALID_OBJECT_ID;
   // Runs last, once the cheaper checks have passed. The result goes to acceptedPlacement, and the
   // node's own placement fields change only when applyPlacementChangeLocked() commits it.
   if ((rcc == RCC_SUCCESS) && (change->placementRequest != nullptr))
      rcc = ModifyPhysicalPlacementFromJson(change->placementRequest, node, change->acceptedPlacement, true);
   // Each outcome above reaches this line, as failures are kept in rcc instead of returned. An
   // early return would leave the caller unlocking a mutex it no longer holds.
   node.m_mutex.lock();
   return rcc;
}

uint32_t NodeChangeSteps::applyCheckedChangeLocked(Node &node, uint32_t readResult, NodeChange *change)
{
   // The look-ups may alter the change, for example by raising the SNMP version, so they must come
   // before it is applied.
   uint32_t rcc = (readResult == RCC_SUCCESS) ? checkChangeLookups(node, change) : readResult;
   if (rcc == RCC_SUCCESS)
      applyChangeLocked(node, *change);
   return rcc;
}

uint32_t NodeChangeSteps::updateAgentCertificateMapping(Node &node, int method, const wchar_t *data)
{
   if ((method < MAP_CERTIFICATE_BY_SUBJECT) || (method > MAP_CERTIFICATE_BY_TEMPLATE_ID))
      return RCC_INVALID_ARGUMENT;
   String normalized = String((data != nullptr) ? data : L"").trimmed();
   // The index needs the old method and data to find the entry to move, so both are copied before
   // the fields are overwritten. Null stands for no mapping on either side: data of only blanks
   // trims to empty and is passed on as null.
   String oldData = node.m_agent.certificateMappingData;
   int oldMethod = node.m_agent.certificateMappingMethod;
   node.m_agent.certificateMappingMethod = method;
   node.m_agent.certificateMappingData = normalized;
   UpdateCertificateMappingIndex(std::static_pointer_cast<Node>(node.self()), oldMethod, oldData.isEmpty() ? nullptr : oldData.cstr(),
                                 method, normalized.isEmpty() ? nullptr : normalized.cstr());
   return RCC_SUCCESS;
}

// Presence decides, not the value: a present 0 or empty string overwrites the field, and an absent
// value leaves it.
template <typename T> static void ApplyIfPresent(const std::optional<T> &value, T *field)
{
   if (value)
      *field = *value;
}

// Only changes the parts that are present, so a client can replace one password and keep the rest.
// The authentication name goes into the community field whatever the version. Callers recalculate
// the version 3 keys afterwards.
static void ApplyCredentials(const SnmpCredentialsChange &change, SNMP_SecurityContext *context)
{
   if (change.authName)
      context->setCommunity(change.authName->c_str());
   if (change.authPassword)
      context->setAuthPassword(change.authPassword->c_str());
   if (change.privPassword)
      context->setPrivPassword(change.privPassword->c_str());
   if (change.authMethod)
      context->setAuthMethod(*change.authMethod);
   if (change.privMethod)
      context->setPrivMethod(*change.privMethod);
}

static SNMP_SecurityModel SecurityModelFor(SNMP_Version version)
{
   return (version == SNMP_VERSION_3) ? SNMP_SECURITY_MODEL_USM : SNMP_SECURITY_MODEL_COMMUNITY;
}

static void CopyCodepage(const std::optional<std::string> &value, char *field, size_t size)
{
   if (value)
   {
      // strncpy() adds no terminator when the text fills the space, hence the explicit zero. A
      // field of 16 bytes keeps at most 15 characters, and longer names are cut.
      strncpy(field, value->c_str(), size - 1);
      field[size - 1] = 0;
   }
}

void NodeChangeSteps::applyTrapCredentialsLocked(Node &node, const TrapCredentialsChange &change)
{
   // Removal wins over anything else in the change, and trapVersion keeps its value.
   if (change.remove)
   {
      node.m_snmp.trapSecurity.reset();
      return;
   }
   if (change.replace || (node.m_snmp.trapSecurity == nullptr))
   {
      node.m_snmp.trapSecurity = std::make_unique<SNMP_SecurityContext>();
      // A fresh context without a requested version keeps the stored one when it replaces
      // credentials, but starts at version 2c when the node had none. A replacement on a node set
      // to version 3 thus stays at 3.
      if (!change.version)
         node.m_snmp.trapVersion = change.replace ? node.m_snmp.trapVersion : SNMP_VERSION_2C;
   }
   ApplyIfPresent(change.version, &node.m_snmp.trapVersion);
   // Set on each call, since the context may be new or the version may just have changed. The
   // version must be final by here, as it selects the security model.
   node.m_snmp.trapSecurity->setSecurityModel(SecurityModelFor(node.m_snmp.trapVersion));
   ApplyCredentials(change.credentials, node.m_snmp.trapSecurity.get());
   if (node.m_snmp.trapVersion == SNMP_VERSION_3)
      node.m_snmp.trapSecurity->recalculateKeys();
}

void NodeChangeSteps::applySnmpChangeLocked(Node &node, const NodeChange &change)
{
   if (change.snmpVersion)
   {
      node.m_snmp.version = *change.snmpVersion;
      node.m_snmp.security.setSecurityModel(SecurityModelFor(node.m_snmp.version));
   }
   ApplyIfPresent(change.snmpPort, &node.m_snmp.port);
   ApplyCredentials(change.snmpCredentials, &node.m_snmp.security);
   if (change.snmpContextName)
      node.m_snmp.security.setContextName(change.snmpContextName->c_str());
   // Runs after both the version and the credentials are in place, because the keys are derived
   // from them. A new password on a node already at version 3 counts too; a new context name alone
   // does not.
   if ((change.snmpVersion || !change.snmpCredentials.isEmpty()) && (node.m_snmp.version == SNMP_VERSION_3))
      node.m_snmp.security.recalculateKeys();
   if (change.trapCredentials)
      applyTrapCredentialsLocked(node, *change.trapCredentials);
   ApplyIfPresent(change.additionalSnmpAgents, &node.m_snmp.additionalAgents);
   if (change.touchesSnmpCredentials())
      node.m_received.lastTrapAuthFailureReport = 0;
   CopyCodepage(change.snmpCodepage, node.m_snmp.codepage, sizeof(node.m_snmp.codepage));
   // Choosing the proxy already in use queues nothing. The previous id is saved before it is
   // overwritten, because the agent that loses the node must be told as well.
   if (change.snmpProxy && (*change.snmpProxy != node.m_proxies[ProxyKind::SNMP]))
   {
      uint32_t previous = node.m_proxies[ProxyKind::SNMP];
      node.m_proxies[ProxyKind::SNMP] = *change.snmpProxy;
      auto self = std::static_pointer_cast<Node>(node.self());
      ThreadPoolExecute(g_mainThreadPool, [self, previous] { onSnmpProxyChange(*self, previous); });
   }
}

void NodeChangeSteps::applyPlacementChangeLocked(Node &node, const NodeChange &change)
{
   // The JSON placement is committed first, so a single placement field present in the same change
   // overrides it.
   if (change.placementRequest != nullptr)
   {
      PhysicalPlacement staged = change.acceptedPlacement;
      CommitPhysicalPlacement(change.placementRequest, staged,
                              {node.m_placement.physicalContainer, node.m_placement.rackPosition, node.m_placement.rackHeight,
                               node.m_placement.rackOrientation, node.m_placement.rackImageFront, node.m_placement.rackImageRear});
   }
   ApplyIfPresent(change.physicalContainer, &node.m_placement.physicalContainer);
   ApplyIfPresent(change.rackImageFront, &node.m_placement.rackImageFront);
   ApplyIfPresent(change.rackImageRear, &node.m_placement.rackImageRear);
   ApplyIfPresent(change.rackPosition, &node.m_placement.rackPosition);
   ApplyIfPresent(change.rackHeight, &node.m_placement.rackHeight);
   ApplyIfPresent(change.rackOrientation, &node.m_placement.rackOrientation);
   // Two levels of optional give three cases: an absent outer value keeps the configuration, a
   // present outer with an absent inner value clears it to an empty string, and a present text
   // replaces it.
   if (change.chassisPlacement)
      node.m_placement.chassisPlacementConfig = change.chassisPlacement->value_or(std::string());
   if (change.queueContainerBinding)
   {
      auto self = std::static_pointer_cast<Node>(node.self());
      ThreadPoolExecuteSerialized(g_mainThreadPool, L"PhysicalBindingUpdate", [self] { self->updatePhysicalContainerBinding(); });
   }
}

void NodeChangeSteps::applyIcmpStatisticsModeLocked(Node &node, int mode)
{
   node.m_icmp.polling = mode;
   // Mode 1 collects, mode 0 follows the server-wide flag, and any other mode turns collection
   // off.
   bool collected = (mode == 1) || ((mode == 0) && IsServerFlagSet(AF_COLLECT_ICMP_STATISTICS));
   if (!collected)
   {
      // Drops the collectors of all targets, not just the primary one, along with what they have
      // gathered.
      node.m_icmp.statCollectors.clear();
      return;
   }
   // The primary collector is created only if missing, so applying the same mode again keeps its
   // statistics.
   if (node.m_icmp.statCollectors.find(L"PRI") == node.m_icmp.statCollectors.end())
      node.m_icmp.statCollectors[L"PRI"] = std::make_unique<IcmpStatCollector>(ConfigReadInt(L"ICMP.StatisticPeriod", 60));
}

void NodeChangeSteps::applyChangeLocked(Node &node, const NodeChange &change)
{
   // A name takes precedence over an address when a change carries both. Only a new name requests
   // a full configuration poll; an address is stored as its text form.
   if (change.primaryName)
   {
      node.m_primaryHostName = *change.primaryName;
      node.requestFullConfigurationPoll();
   }
   else if (change.primaryAddress)
   {
      node.m_primaryHostName = change.primaryAddress->toString();
   }
   ApplyIfPresent(change.pollerNode, &node.m_pollerNode);
   ApplyIfPresent(change.expectedCapabilities, &node.m_expectedCapabilities);
   ApplyIfPresent(change.agentPort, &node.m_agent.port);
   ApplyIfPresent(change.agentCacheMode, &node.m_agent.cacheMode);
   ApplyIfPresent(change.sharedSecret, &node.m_agent.secret);
   ApplyIfPresent(change.agentTlsMode, &node.m_agent.tlsMode);
   // A present outer value with nothing inside clears the stored fingerprint and marks it invalid,
   // while an absent outer value keeps it. The recorded mismatch is zeroed in both present cases,
   // as it was found against the former setting.
   if (change.agentCertFingerprint)
   {
      node.m_agent.certificateFingerprintValid = change.agentCertFingerprint->has_value();
      if (node.m_agent.certificateFingerprintValid)
         memcpy(node.m_agent.certificateFingerprint, (*change.agentCertFingerprint)->data(), sizeof(node.m_agent.certificateFingerprint));
      else
         memset(node.m_agent.certificateFingerprint, 0, sizeof(node.m_agent.certificateFingerprint));
      memset(node.m_agentState.certificateMismatchFingerprint, 0, sizeof(node.m_agentState.certificateMismatchFingerprint));
   }
   applySnmpChangeLocked(node, change);
   ApplyIfPresent(change.eipPort, &node.m_industrial.eipPort);
   ApplyIfPresent(change.eipAddress, &node.m_industrial.eipAddress);
   ApplyIfPresent(change.agentProxy, &node.m_proxies[ProxyKind::AGENT]);
   ApplyIfPresent(change.icmpProxy, &node.m_proxies[ProxyKind::ICMP]);
   ApplyIfPresent(change.eipProxy, &node.m_proxies[ProxyKind::ETHERNET_IP]);
   ApplyIfPresent(change.mqttProxy, &node.m_proxies[ProxyKind::MQTT]);
   ApplyIfPresent(change.modbusProxy, &node.m_proxies[ProxyKind::MODBUS]);
   ApplyIfPresent(change.modbusTcpPort, &node.m_industrial.modbusTcpPort);
   ApplyIfPresent(change.modbusUnitId, &node.m_industrial.modbusUnitId);
   ApplyIfPresent(change.requiredPollCount, &node.m_requiredPollCount);
   ApplyIfPresent(change.useIfXTable, &node.m_snmp.useIfXTable);
   applyPlacementChangeLocked(node, change);
   ApplyIfPresent(change.sshProxy, &node.m_proxies[ProxyKind::SSH]);
   ApplyIfPresent(change.sshLogin, &node.m_remoteAccess.sshLogin);
   ApplyIfPresent(change.sshPassword, &node.m_remoteAccess.sshPassword);
   ApplyIfPresent(change.sshKeyId, &node.m_remoteAccess.sshKeyId);
   ApplyIfPresent(change.sshPort, &node.m_remoteAccess.sshPort);
   ApplyIfPresent(change.netconfProxy, &node.m_proxies[ProxyKind::NETCONF]);
   ApplyIfPresent(change.netconfPort, &node.m_remoteAccess.netconfPort);
   ApplyIfPresent(change.vncProxy, &node.m_proxies[ProxyKind::VNC]);
   ApplyIfPresent(change.vncPassword, &node.m_remoteAccess.vncPassword);
   ApplyIfPresent(change.vncPort, &node.m_remoteAccess.vncPort);
   ApplyIfPresent(change.agentCompressionMode, &node.m_agent.compressionMode);
   if (change.icmpStatisticsMode)
      applyIcmpStatisticsModeLocked(node, *change.icmpStatisticsMode);
   ApplyIfPresent(change.icmpTargets, &node.m_icmp.targets);
   if (change.certificateMappingMethod)
      updateAgentCertificateMapping(node, *change.certificateMappingMethod,
                                    change.certificateMappingData ? change.certificateMappingData->cstr() : nullptr);
   CopyCodepage(change.syslogCodepage, node.m_received.syslogCodepage, sizeof(node.m_received.syslogCodepage));
   // A mask of 0 means that the change names no flags, so the node's flags are left alone.
   if (change.flagMask != 0)
      node.updateFlags(change.flagValues, change.flagMask);
}

void NodeChangeSteps::onSnmpProxyChange(Node &node, uint32_t previousProxyId)
{
   // The current proxy is read when the task runs, not when it was queued. If the setting goes
   // from 5 to 7 to 9 quickly, the first task may see 9 and 5 and the second 9 and 7, so all three
   // agents are still reached. An id that finds no node is skipped.
   for (uint32_t proxyId : {NodeAccessSteps::proxySetting(node, ProxyKind::SNMP), previousProxyId})
   {
      std::shared_ptr<NetObj> proxy = FindObjectById(proxyId, OBJECT_NODE);
      if (proxy == nullptr)
         continue;
      ovlog_debug_tag(L"dc.snmp", 4, L"Node::onSnmpProxyChange(%ls [%d]): data collection sync needed for %ls [%u]", node.name, node.id,
                      proxy->getName(), proxy->getId());
      static_cast<Node &>(*proxy).scheduleDataCollectionSyncWithAgent();
   }
}
