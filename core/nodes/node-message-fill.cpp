// The node's description for a client. Credentials (the agent's secret,
// SNMP and trap credentials, SSH and VNC passwords, and the secrets of the
// additional SNMP agents) go only to a user who may modify the node.
#include "ovcore-objects-access-rights.h"
#include "ovcore-business-observation-hosts.h"
#include "ovcore-classes-interface.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-usable-address.h"

#include <eipclient.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovsrvflags.h>
#include <ovsrvndd.h>
#include <ovtext.h>

// Ten field identifiers per radio interface and per additional agent.
static constexpr uint32_t NODE_LIST_ENTRY_FIELDS = 10;

void Node::fillMessageLockedEssential(OVCPMessage *msg, uint32_t userId)
{
   DataCollectionTarget::fillMessageLockedEssential(msg, userId);
   msg->setField(VID_STATE_FLAGS, m_state);
   msg->setField(VID_CAPABILITIES, m_capabilities);
   msg->setField(VID_EXPECTED_CAPABILITIES, m_expectedCapabilities);
   msg->setField(VID_IP_ADDRESS, m_primaryIpAddress);
   msg->setField(VID_PRODUCT_NAME, m_productName.cstr());
   msg->setField(VID_VENDOR, m_vendor.cstr());
   if ((m_capabilities & NC_IS_ETHERNET_IP) != 0)
   {
      const wchar_t *typeName = CIP_DeviceTypeNameFromCode(m_cipDeviceType);
      if (typeName != nullptr)
         msg->setField(VID_CIP_DEVICE_TYPE_NAME, typeName);
   }
   fillRadioInterfacesLocked(msg);
}

void Node::fillRadioInterfacesLocked(OVCPMessage *msg) const
{
   int count = (m_radioInterfaces != nullptr) ? m_radioInterfaces->size() : 0;
   msg->setField(VID_RADIO_COUNT, static_cast<uint16_t>(count));
   uint32_t fieldId = VID_RADIO_LIST_BASE;
   for (int i = 0; i < count; i++, fieldId += NODE_LIST_ENTRY_FIELDS)
   {
      const RadioInterfaceInfo *radio = m_radioInterfaces->get(i);
      msg->setField(fieldId, radio->index);
      msg->setField(fieldId + 1, radio->name);
      msg->setField(fieldId + 2, radio->bssid, 6);
      msg->setField(fieldId + 3, radio->frequency);
      msg->setField(fieldId + 4, static_cast<int16_t>(radio->band));
      msg->setField(fieldId + 5, radio->channel);
      msg->setField(fieldId + 6, radio->powerDBm);
      msg->setField(fieldId + 7, radio->powerMW);
      msg->setField(fieldId + 8, radio->ssid);
   }
}

void Node::fillMessageLocked(OVCPMessage *msg, uint32_t userId)
{
   DataCollectionTarget::fillMessageLocked(msg, userId);
   bool withCredentials = checkAccessRights(userId, ACCESS_MODIFY);
   fillIdentityLocked(msg);
   fillAgentSettingsLocked(msg, withCredentials);
   fillSnmpSettingsLocked(msg, withCredentials);
   fillProxiesLocked(msg);
   fillSystemInformationLocked(msg);
   fillPlacementLocked(msg);
   fillRemoteAccessLocked(msg, withCredentials);
   fillIcmpSettingsLocked(msg);
   fillIndustrialSettingsLocked(msg);
   fillStatusDetailsLocked(msg);
   fillTrapCredentialsLocked(msg, withCredentials);
   msg->setField(VID_NUM_ADDITIONAL_SNMP_AGENTS, static_cast<int32_t>(m_additionalSnmpAgents.size()));
   uint32_t fieldId = VID_ADDITIONAL_SNMP_AGENTS_BASE;
   for (const AdditionalSnmpAgent &agent : m_additionalSnmpAgents)
   {
      agent.fillMessage(msg, fieldId, withCredentials);
      fieldId += NODE_LIST_ENTRY_FIELDS;
   }
}

void Node::fillIdentityLocked(OVCPMessage *msg) const
{
   msg->setField(VID_PRIMARY_NAME, m_primaryHostName);
   msg->setField(VID_NODE_TYPE, static_cast<uint16_t>(m_nodeType));
   msg->setField(VID_NODE_SUBTYPE, m_nodeSubType);
   msg->setField(VID_HYPERVISOR_TYPE, m_hypervisorType);
   msg->setField(VID_HYPERVISOR_INFO, m_hypervisorInfo.cstr());
   msg->setField(VID_PRODUCT_CODE, m_productCode.cstr());
   msg->setField(VID_PRODUCT_VERSION, m_productVersion.cstr());
   msg->setField(VID_SERIAL_NUMBER, m_serialNumber.cstr());
}

void Node::fillAgentSettingsLocked(OVCPMessage *msg, bool withCredentials) const
{
   msg->setField(VID_AGENT_PORT, m_agentPort);
   msg->setField(VID_AGENT_CACHE_MODE, m_agentCacheMode);
   if (withCredentials)
      msg->setField(VID_SHARED_SECRET, m_secret);
   msg->setField(VID_AGENT_VERSION, m_agentVersion);
   msg->setField(VID_AGENT_ID, m_agentId);
   msg->setField(VID_HARDWARE_ID, m_hardwareId.value(), HARDWARE_ID_LENGTH);
   msg->setField(VID_PLATFORM_NAME, m_platformName);
   msg->setField(VID_AGENT_PLATFORM_NAME, m_agentPlatformName);
   msg->setField(VID_AGENT_COMPRESSION_MODE, m_agentCompressionMode);
   msg->setField(VID_CERT_MAPPING_METHOD, static_cast<int16_t>(m_certificateMappingMethod));
   if (!m_certificateMappingData.isEmpty())
      msg->setField(VID_CERT_MAPPING_DATA, m_certificateMappingData);
   if (!m_agentCertSubject.isEmpty())
      msg->setField(VID_AGENT_CERT_SUBJECT, m_agentCertSubject);
   msg->setField(VID_AGENT_TLS_MODE, m_agentTlsMode);
   wchar_t fingerprint[65] = L"";
   if (m_agentCertFingerprintValid)
      BinToStrW(m_agentCertFingerprint, sizeof(m_agentCertFingerprint), fingerprint);
   msg->setField(VID_AGENT_CERT_FINGERPRINT, fingerprint);
}

// The USM user name is as secret as the community: field 18 holds either.
void Node::fillSnmpSettingsLocked(OVCPMessage *msg, bool withCredentials) const
{
   if (withCredentials)
   {
      msg->setFieldFromMBString(VID_SNMP_AUTH_OBJECT, m_snmpSecurity.getCommunity());
      msg->setFieldFromMBString(VID_SNMP_AUTH_PASSWORD, m_snmpSecurity.getAuthPassword());
      msg->setFieldFromMBString(VID_SNMP_PRIV_PASSWORD, m_snmpSecurity.getPrivPassword());
   }
   msg->setField(VID_SNMP_USM_METHODS,
                 static_cast<uint16_t>((m_snmpSecurity.getAuthMethod() & 0xFF) | ((m_snmpSecurity.getPrivMethod() & 0xFF) << 8)));
   msg->setField(VID_SNMP_OID, m_snmpObjectId.toString());
   msg->setField(VID_SNMP_PORT, m_snmpPort);
   msg->setField(VID_SNMP_VERSION, static_cast<uint16_t>(m_snmpVersion));
   msg->setFieldFromUtf8String(VID_SNMP_CODEPAGE, m_snmpCodepage);
   msg->setField(VID_USE_IFXTABLE, m_useIfXTable);
}

void Node::fillProxiesLocked(OVCPMessage *msg) const
{
   msg->setField(VID_POLLER_NODE_ID, m_pollerNode);
   msg->setField(VID_ZONE_UIN, m_zoneUIN);
   msg->setField(VID_AGENT_PROXY, m_proxies[ProxyKind::AGENT]);
   msg->setField(VID_SNMP_PROXY, m_proxies[ProxyKind::SNMP]);
   msg->setField(VID_MQTT_PROXY, m_proxies[ProxyKind::MQTT]);
   msg->setField(VID_MODBUS_PROXY, m_proxies[ProxyKind::MODBUS]);
   msg->setField(VID_ETHERNET_IP_PROXY, m_proxies[ProxyKind::ETHERNET_IP]);
   msg->setField(VID_ICMP_PROXY, m_proxies[ProxyKind::ICMP]);
   msg->setField(VID_REQUIRED_POLLS, static_cast<uint16_t>(m_requiredPollCount));
}

void Node::fillSystemInformationLocked(OVCPMessage *msg) const
{
   msg->setField(VID_SYS_NAME, m_sysName);
   msg->setField(VID_SYS_DESCRIPTION, m_sysDescription);
   msg->setField(VID_SYS_CONTACT, m_sysContact);
   msg->setField(VID_SYS_LOCATION, m_sysLocation);
   msg->setField(VID_BOOT_TIME, static_cast<int64_t>(m_bootTime));
   msg->setField(VID_LAST_AGENT_COMM_TIME, static_cast<int64_t>(m_lastAgentCommTime));
   msg->setField(VID_BRIDGE_BASE_ADDRESS, m_bridgeBaseAddress, m_bridgeBaseAddressLength);
   if (!m_lldpNodeId.isEmpty())
      msg->setField(VID_LLDP_NODE_ID, m_lldpNodeId);
   if (m_driver != nullptr)
   {
      msg->setField(VID_DRIVER_NAME, m_driver->getName());
      msg->setField(VID_DRIVER_VERSION, m_driver->getVersion());
   }
   msg->setFieldFromUtf8String(VID_SYSLOG_CODEPAGE, m_syslogCodepage);
   msg->setField(VID_OSPF_ROUTER_ID, InetAddress(m_ospfRouterId, 32));
   msg->setField(VID_DECOMMISSION_TIME, static_cast<int64_t>(m_decommissionTime));
}

void Node::fillPlacementLocked(OVCPMessage *msg) const
{
   msg->setField(VID_PHYSICAL_CONTAINER_ID, m_physicalContainer);
   msg->setField(VID_RACK_IMAGE_FRONT, m_rackImageFront);
   msg->setField(VID_RACK_IMAGE_REAR, m_rackImageRear);
   msg->setField(VID_RACK_POSITION, m_rackPosition);
   msg->setField(VID_RACK_HEIGHT, m_rackHeight);
   msg->setField(VID_RACK_ORIENTATION, static_cast<int16_t>(m_rackOrientation));
   msg->setField(VID_PORT_ROW_COUNT, m_portRowCount);
   msg->setField(VID_PORT_NUMBERING_SCHEME, m_portNumberingScheme);
   if (!m_chassisPlacementConfig.empty())
      msg->setFieldFromUtf8String(VID_CHASSIS_PLACEMENT, m_chassisPlacementConfig.c_str());
}

void Node::fillRemoteAccessLocked(OVCPMessage *msg, bool withCredentials) const
{
   msg->setField(VID_SSH_PROXY, m_proxies[ProxyKind::SSH]);
   msg->setField(VID_SSH_LOGIN, m_sshLogin);
   msg->setField(VID_SSH_KEY_ID, m_sshKeyId);
   if (withCredentials)
      msg->setField(VID_SSH_PASSWORD, m_sshPassword);
   msg->setField(VID_SSH_PORT, m_sshPort);
   msg->setField(VID_NETCONF_PORT, m_netconfPort);
   msg->setField(VID_NETCONF_PROXY, m_proxies[ProxyKind::NETCONF]);
   msg->setField(VID_VNC_PROXY, m_proxies[ProxyKind::VNC]);
   if (withCredentials)
      msg->setField(VID_VNC_PASSWORD, m_vncPassword);
   msg->setField(VID_VNC_PORT, m_vncPort);
}

void Node::fillIcmpSettingsLocked(OVCPMessage *msg) const
{
   msg->setField(VID_ICMP_COLLECTION_MODE, static_cast<int16_t>(m_icmpPolling));
   bool collected = (m_icmpPolling == 1) || ((m_icmpPolling == 0) && IsServerFlagSet(AF_COLLECT_ICMP_STATISTICS));
   auto primary = m_icmpStatCollectors.find(L"PRI");
   bool withStatistics = collected && !m_icmpStatCollectors.empty() && IsUsableUnicastAddress(m_primaryIpAddress);
   if (withStatistics && (primary != m_icmpStatCollectors.end()))
   {
      const IcmpStatCollector &collector = *primary->second;
      msg->setField(VID_ICMP_LAST_RESPONSE_TIME, collector.last());
      msg->setField(VID_ICMP_MIN_RESPONSE_TIME, collector.minimum());
      msg->setField(VID_ICMP_MAX_RESPONSE_TIME, collector.maximum());
      msg->setField(VID_ICMP_AVG_RESPONSE_TIME, collector.average());
      msg->setField(VID_ICMP_PACKET_LOSS, static_cast<uint32_t>(collector.packetLoss()));
   }
   msg->setField(VID_HAS_ICMP_DATA, static_cast<int16_t>(withStatistics ? 1 : 0));
   msg->setField(VID_ICMP_TARGET_COUNT, static_cast<int32_t>(m_icmpTargets.size()));
   for (int i = 0; i < m_icmpTargets.size(); i++)
      msg->setField(VID_ICMP_TARGET_LIST_BASE + static_cast<uint32_t>(i), m_icmpTargets.get(i));
}

void Node::fillIndustrialSettingsLocked(OVCPMessage *msg) const
{
   msg->setField(VID_ETHERNET_IP_PORT, m_eipPort);
   if (m_eipAddress.isValidUnicast())
      msg->setField(VID_ETHERNET_IP_ADDRESS, m_eipAddress);
   if ((m_capabilities & NC_IS_ETHERNET_IP) != 0)
   {
      msg->setField(VID_CIP_DEVICE_TYPE, m_cipDeviceType);
      msg->setField(VID_CIP_STATUS, m_cipStatus);
      msg->setField(VID_CIP_STATUS_TEXT, CIP_DecodeDeviceStatus(m_cipStatus));
      if (const wchar_t *extended = CIP_DecodeExtendedDeviceStatus(m_cipStatus))
         msg->setField(VID_CIP_EXT_STATUS_TEXT, extended);
      msg->setField(VID_CIP_STATE, static_cast<uint16_t>(m_cipState));
      if (const wchar_t *state = CIP_DeviceStateTextFromCode(m_cipState))
         msg->setField(VID_CIP_STATE_TEXT, state);
      msg->setField(VID_CIP_VENDOR_CODE, m_cipVendorCode);
   }
   msg->setField(VID_MODBUS_TCP_PORT, m_modbusTcpPort);
   msg->setField(VID_MODBUS_UNIT_ID, m_modbusUnitId);
}

void Node::fillStatusDetailsLocked(OVCPMessage *msg) const
{
   msg->setField(VID_CONFIG_BACKUP_STATUS, static_cast<int16_t>(m_cfgBackupStatus));
   msg->setField(VID_CONFIG_BACKUP_JOB_TIME, static_cast<int64_t>(m_cfgBackupTime));
   msg->setField(VID_CONFIG_BACKUP_JOB_MESSAGE, m_cfgBackupMessage);
   bool reconciling = (m_reconciliation != nullptr) && m_reconciliation->inProgress;
   msg->setField(VID_RECONCILIATION_STATE, static_cast<int16_t>(reconciling ? 1 : 0));
   msg->setField(VID_NETWORK_PATH_CHECK_REASON, static_cast<int16_t>(m_pathCheckReason));
   msg->setField(VID_NETWORK_PATH_CHECK_NODE_ID, m_pathCheckNodeId);
   msg->setField(VID_NETWORK_PATH_CHECK_INTERFACE_ID, m_pathCheckInterfaceId);
   IntegerArray<uint32_t> observationPoints;
   GetObservationPointIdsForNode(id, &observationPoints);
   msg->setFieldFromInt32Array(VID_OBSERVATION_POINTS, observationPoints.size(), observationPoints.getBuffer());
}

void Node::fillTrapCredentialsLocked(OVCPMessage *msg, bool withCredentials) const
{
   if (m_snmpTrapSecurity == nullptr)
      return;
   msg->setField(VID_TRAP_SNMP_VERSION, static_cast<uint16_t>(m_trapSnmpVersion));
   if (withCredentials)
   {
      msg->setFieldFromMBString(VID_ALT_SNMP_AUTH_OBJECT, m_snmpTrapSecurity->getCommunity());
      msg->setFieldFromMBString(VID_ALT_SNMP_AUTH_PASSWORD, m_snmpTrapSecurity->getAuthPassword());
      msg->setFieldFromMBString(VID_ALT_SNMP_PRIV_PASSWORD, m_snmpTrapSecurity->getPrivPassword());
   }
   msg->setField(VID_ALT_SNMP_USM_METHODS,
                 static_cast<uint16_t>((m_snmpTrapSecurity->getAuthMethod() & 0xFF) | ((m_snmpTrapSecurity->getPrivMethod() & 0xFF) << 8)));
}

void Node::fillMessageUnlocked(OVCPMessage *msg, uint32_t userId)
{
   DataCollectionTarget::fillMessageUnlocked(msg, userId);
   std::shared_ptr<Interface> primary = findInterfaceByIP(getPrimaryIpAddress());
   msg->setField(VID_MAC_ADDR, (primary != nullptr) ? primary->getMacAddress() : MacAddress::NONE);
   uint32_t services = 0, connectors = 0;
   for (const std::shared_ptr<NObject> &child : childListSnapshot())
   {
      int objectClass = static_cast<const NetObj &>(*child).getObjectClass();
      services += (objectClass == OBJECT_NETWORKSERVICE) ? 1 : 0;
      connectors += (objectClass == OBJECT_VPNCONNECTOR) ? 1 : 0;
   }
   msg->setField(VID_NETWORK_SERVICE_COUNT, services);
   msg->setField(VID_VPN_CONNECTOR_COUNT, connectors);
}
