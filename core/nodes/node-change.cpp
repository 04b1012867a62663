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

#include <ovlog.h>
#include <ovrcc.h>
#include <ovsrvflags.h>
#include <ovtext.h>
#include <ovthreadpool.h>

#include <cctype>
#include <cstring>

bool ParseCertificateFingerprint(const char *text, std::array<uint8_t, 32> *fingerprint)
{
   if (strlen(text) != fingerprint->size() * 2)
      return false;
   for (const char *c = text; *c != 0; c++)
   {
      if (!isxdigit(static_cast<unsigned char>(*c)))
         return false;
   }
   return StrToBinA(text, fingerprint->data(), fingerprint->size()) == fingerprint->size();
}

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

SNMP_Version Node::withMinimumSnmpVersion(SNMP_Version requested) const
{
   SNMP_Version minimum = getSnmpMinVersion();
   return ((minimum != SNMP_VERSION_DEFAULT) && (minimum > requested)) ? minimum : requested;
}

bool Node::isAddressTakenByOther(const InetAddress &address, int32_t zoneUIN) const
{
   std::shared_ptr<Node> holder = FindNodeByIP(zoneUIN, address);
   return ((holder != nullptr) && (holder->getId() != id)) || (FindSubnetByIP(zoneUIN, address) != nullptr);
}

uint32_t Node::checkPrimaryAddress(const InetAddress &address, bool externalGateway, int32_t zoneUIN) const
{
   if (externalGateway)
      return RCC_SUCCESS;
   if (findInterfaceByIP(address) == nullptr)
      return RCC_INVALID_IP_ADDRESS;
   return isAddressTakenByOther(address, zoneUIN) ? RCC_ADDRESS_IN_USE : RCC_SUCCESS;
}

// A name that does not resolve is taken: the configuration poll reads the
// node again under it.
uint32_t Node::checkPrimaryName(const String &hostName, bool externalGateway, int32_t zoneUIN) const
{
   InetAddress resolved = ResolveHostName(zoneUIN, hostName.cstr(), 0);
   if (!resolved.isValid() || externalGateway || (findInterfaceByIP(resolved) != nullptr))
      return RCC_SUCCESS;
   return isAddressTakenByOther(resolved, zoneUIN) ? RCC_ADDRESS_IN_USE : RCC_SUCCESS;
}

uint32_t Node::checkChangeLookups(NodeChange *change)
{
   bool externalGateway = (m_flags & NF_EXTERNAL_GATEWAY) != 0;
   int32_t zoneUIN = m_zoneUIN;
   m_mutex.unlock();
   // The custom attribute lock comes before m_mutex.
   if (change->snmpVersion)
      change->snmpVersion = withMinimumSnmpVersion(*change->snmpVersion);
   uint32_t rcc = RCC_SUCCESS;
   if (change->primaryAddress)
      rcc = checkPrimaryAddress(*change->primaryAddress, externalGateway, zoneUIN);
   if ((rcc == RCC_SUCCESS) && change->primaryName)
      rcc = checkPrimaryName(*change->primaryName, externalGateway, zoneUIN);
   if ((rcc == RCC_SUCCESS) && change->pollerNode && (*change->pollerNode != 0) &&
       (FindObjectById(*change->pollerNode, OBJECT_NODE) == nullptr))
      rcc = RCC_INVALID_OBJECT_ID;
   if ((rcc == RCC_SUCCESS) && (change->placementRequest != nullptr))
      rcc = ModifyPhysicalPlacementFromJson(change->placementRequest, *this, change->acceptedPlacement, true);
   m_mutex.lock();
   return rcc;
}

uint32_t Node::applyCheckedChangeLocked(uint32_t readResult, NodeChange *change)
{
   uint32_t rcc = (readResult == RCC_SUCCESS) ? checkChangeLookups(change) : readResult;
   if (rcc == RCC_SUCCESS)
      applyChangeLocked(*change);
   return rcc;
}

uint32_t Node::updateAgentCertificateMapping(int method, const wchar_t *data)
{
   if ((method < MAP_CERTIFICATE_BY_SUBJECT) || (method > MAP_CERTIFICATE_BY_TEMPLATE_ID))
      return RCC_INVALID_ARGUMENT;
   String normalized = String((data != nullptr) ? data : L"").trimmed();
   String oldData = m_agent.certificateMappingData;
   int oldMethod = m_agent.certificateMappingMethod;
   m_agent.certificateMappingMethod = method;
   m_agent.certificateMappingData = normalized;
   UpdateCertificateMappingIndex(std::static_pointer_cast<Node>(self()), oldMethod, oldData.isEmpty() ? nullptr : oldData.cstr(), method,
                                 normalized.isEmpty() ? nullptr : normalized.cstr());
   return RCC_SUCCESS;
}

template <typename T> static void ApplyIfPresent(const std::optional<T> &value, T *field)
{
   if (value)
      *field = *value;
}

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
      strncpy(field, value->c_str(), size - 1);
      field[size - 1] = 0;
   }
}

void Node::applyTrapCredentialsLocked(const TrapCredentialsChange &change)
{
   if (change.remove)
   {
      m_snmp.trapSecurity.reset();
      return;
   }
   if (change.replace || (m_snmp.trapSecurity == nullptr))
   {
      m_snmp.trapSecurity = std::make_unique<SNMP_SecurityContext>();
      if (!change.version)
         m_snmp.trapVersion = change.replace ? m_snmp.trapVersion : SNMP_VERSION_2C;
   }
   ApplyIfPresent(change.version, &m_snmp.trapVersion);
   m_snmp.trapSecurity->setSecurityModel(SecurityModelFor(m_snmp.trapVersion));
   ApplyCredentials(change.credentials, m_snmp.trapSecurity.get());
   if (m_snmp.trapVersion == SNMP_VERSION_3)
      m_snmp.trapSecurity->recalculateKeys();
}

void Node::applySnmpChangeLocked(const NodeChange &change)
{
   if (change.snmpVersion)
   {
      m_snmp.version = *change.snmpVersion;
      m_snmp.security.setSecurityModel(SecurityModelFor(m_snmp.version));
   }
   ApplyIfPresent(change.snmpPort, &m_snmp.port);
   ApplyCredentials(change.snmpCredentials, &m_snmp.security);
   if (change.snmpContextName)
      m_snmp.security.setContextName(change.snmpContextName->c_str());
   if ((change.snmpVersion || !change.snmpCredentials.isEmpty()) && (m_snmp.version == SNMP_VERSION_3))
      m_snmp.security.recalculateKeys();
   if (change.trapCredentials)
      applyTrapCredentialsLocked(*change.trapCredentials);
   ApplyIfPresent(change.additionalSnmpAgents, &m_snmp.additionalAgents);
   if (change.touchesSnmpCredentials())
      m_received.lastTrapAuthFailureReport = 0;
   CopyCodepage(change.snmpCodepage, m_snmp.codepage, sizeof(m_snmp.codepage));
   if (change.snmpProxy && (*change.snmpProxy != m_proxies[ProxyKind::SNMP]))
   {
      uint32_t previous = m_proxies[ProxyKind::SNMP];
      m_proxies[ProxyKind::SNMP] = *change.snmpProxy;
      auto node = std::static_pointer_cast<Node>(self());
      ThreadPoolExecute(g_mainThreadPool, [node, previous] { node->onSnmpProxyChange(previous); });
   }
}

void Node::applyPlacementChangeLocked(const NodeChange &change)
{
   if (change.placementRequest != nullptr)
   {
      PhysicalPlacement staged = change.acceptedPlacement;
      CommitPhysicalPlacement(change.placementRequest, staged,
                              {m_placement.physicalContainer, m_placement.rackPosition, m_placement.rackHeight, m_placement.rackOrientation, m_placement.rackImageFront, m_placement.rackImageRear});
   }
   ApplyIfPresent(change.physicalContainer, &m_placement.physicalContainer);
   ApplyIfPresent(change.rackImageFront, &m_placement.rackImageFront);
   ApplyIfPresent(change.rackImageRear, &m_placement.rackImageRear);
   ApplyIfPresent(change.rackPosition, &m_placement.rackPosition);
   ApplyIfPresent(change.rackHeight, &m_placement.rackHeight);
   ApplyIfPresent(change.rackOrientation, &m_placement.rackOrientation);
   if (change.chassisPlacement)
      m_placement.chassisPlacementConfig = change.chassisPlacement->value_or(std::string());
   if (change.queueContainerBinding)
   {
      auto node = std::static_pointer_cast<Node>(self());
      ThreadPoolExecuteSerialized(g_mainThreadPool, L"PhysicalBindingUpdate", [node] { node->updatePhysicalContainerBinding(); });
   }
}

void Node::applyIcmpStatisticsModeLocked(int mode)
{
   m_icmp.polling = mode;
   bool collected = (mode == 1) || ((mode == 0) && IsServerFlagSet(AF_COLLECT_ICMP_STATISTICS));
   if (!collected)
   {
      m_icmp.statCollectors.clear();
      return;
   }
   if (m_icmp.statCollectors.find(L"PRI") == m_icmp.statCollectors.end())
      m_icmp.statCollectors[L"PRI"] = std::make_unique<IcmpStatCollector>(ConfigReadInt(L"ICMP.StatisticPeriod", 60));
}

void Node::applyChangeLocked(const NodeChange &change)
{
   if (change.primaryName)
   {
      m_primaryHostName = *change.primaryName;
      requestFullConfigurationPoll();
   }
   else if (change.primaryAddress)
   {
      m_primaryHostName = change.primaryAddress->toString();
   }
   ApplyIfPresent(change.pollerNode, &m_pollerNode);
   ApplyIfPresent(change.expectedCapabilities, &m_expectedCapabilities);
   ApplyIfPresent(change.agentPort, &m_agent.port);
   ApplyIfPresent(change.agentCacheMode, &m_agent.cacheMode);
   ApplyIfPresent(change.sharedSecret, &m_agent.secret);
   ApplyIfPresent(change.agentTlsMode, &m_agent.tlsMode);
   if (change.agentCertFingerprint)
   {
      m_agent.certificateFingerprintValid = change.agentCertFingerprint->has_value();
      if (m_agent.certificateFingerprintValid)
         memcpy(m_agent.certificateFingerprint, (*change.agentCertFingerprint)->data(), sizeof(m_agent.certificateFingerprint));
      else
         memset(m_agent.certificateFingerprint, 0, sizeof(m_agent.certificateFingerprint));
      memset(m_agentState.certificateMismatchFingerprint, 0, sizeof(m_agentState.certificateMismatchFingerprint));
   }
   applySnmpChangeLocked(change);
   ApplyIfPresent(change.eipPort, &m_industrial.eipPort);
   ApplyIfPresent(change.eipAddress, &m_industrial.eipAddress);
   ApplyIfPresent(change.agentProxy, &m_proxies[ProxyKind::AGENT]);
   ApplyIfPresent(change.icmpProxy, &m_proxies[ProxyKind::ICMP]);
   ApplyIfPresent(change.eipProxy, &m_proxies[ProxyKind::ETHERNET_IP]);
   ApplyIfPresent(change.mqttProxy, &m_proxies[ProxyKind::MQTT]);
   ApplyIfPresent(change.modbusProxy, &m_proxies[ProxyKind::MODBUS]);
   ApplyIfPresent(change.modbusTcpPort, &m_industrial.modbusTcpPort);
   ApplyIfPresent(change.modbusUnitId, &m_industrial.modbusUnitId);
   ApplyIfPresent(change.requiredPollCount, &m_requiredPollCount);
   ApplyIfPresent(change.useIfXTable, &m_snmp.useIfXTable);
   applyPlacementChangeLocked(change);
   ApplyIfPresent(change.sshProxy, &m_proxies[ProxyKind::SSH]);
   ApplyIfPresent(change.sshLogin, &m_remoteAccess.sshLogin);
   ApplyIfPresent(change.sshPassword, &m_remoteAccess.sshPassword);
   ApplyIfPresent(change.sshKeyId, &m_remoteAccess.sshKeyId);
   ApplyIfPresent(change.sshPort, &m_remoteAccess.sshPort);
   ApplyIfPresent(change.netconfProxy, &m_proxies[ProxyKind::NETCONF]);
   ApplyIfPresent(change.netconfPort, &m_remoteAccess.netconfPort);
   ApplyIfPresent(change.vncProxy, &m_proxies[ProxyKind::VNC]);
   ApplyIfPresent(change.vncPassword, &m_remoteAccess.vncPassword);
   ApplyIfPresent(change.vncPort, &m_remoteAccess.vncPort);
   ApplyIfPresent(change.agentCompressionMode, &m_agent.compressionMode);
   if (change.icmpStatisticsMode)
      applyIcmpStatisticsModeLocked(*change.icmpStatisticsMode);
   ApplyIfPresent(change.icmpTargets, &m_icmp.targets);
   if (change.certificateMappingMethod)
      updateAgentCertificateMapping(*change.certificateMappingMethod,
                                    change.certificateMappingData ? change.certificateMappingData->cstr() : nullptr);
   CopyCodepage(change.syslogCodepage, m_received.syslogCodepage, sizeof(m_received.syslogCodepage));
   if (change.flagMask != 0)
      updateFlags(change.flagValues, change.flagMask);
}

void Node::onSnmpProxyChange(uint32_t previousProxyId)
{
   for (uint32_t proxyId : {proxySetting(ProxyKind::SNMP), previousProxyId})
   {
      std::shared_ptr<NetObj> proxy = FindObjectById(proxyId, OBJECT_NODE);
      if (proxy == nullptr)
         continue;
      ovlog_debug_tag(L"dc.snmp", 4, L"Node::onSnmpProxyChange(%ls [%d]): data collection sync needed for %ls [%u]", name, id,
                      proxy->getName(), proxy->getId());
      static_cast<Node &>(*proxy).scheduleDataCollectionSyncWithAgent();
   }
}
