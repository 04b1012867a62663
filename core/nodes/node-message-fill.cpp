// The node's description for a client. Credentials (the agent's secret,
// SNMP and trap credentials, SSH and VNC passwords, and the secrets of the
// additional SNMP agents) go only to a user who may modify the node.
#include "ovcore-objects-access-rights.h"
#include "ovcore-business-observation-hosts.h"
#include "ovcore-classes-interface.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-usable-address.h"
#include "node-client-view-internal.h"

#include <eipclient.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovsrvflags.h>
#include <ovsrvndd.h>
#include <ovtext.h>

// Ten field identifiers per radio interface and per additional agent.
static constexpr uint32_t NODE_LIST_ENTRY_FIELDS = 10;

// The node for clients (node-message-*.cpp, node-json-modify*.cpp). A
// modification, by message or by JSON, is read into a NodeChange and
// checked whole (the look-ups of other objects without m_mutex) before
// any of it is applied; the address change and the agent link it drops
// follow in the second step, outside m_mutex.
void Node::fillMessageLockedEssential(OVCPMessage *msg, uint32_t userId)
{
   DataCollectionTarget::fillMessageLockedEssential(msg, userId);
   msg->setField(VID_STATE_FLAGS, m_state);
   msg->setField(VID_CAPABILITIES, m_capabilities);
   msg->setField(VID_EXPECTED_CAPABILITIES, m_expectedCapabilities);
   msg->setField(VID_IP_ADDRESS, m_primaryIpAddress);
   msg->setField(VID_PRODUCT_NAME, m_system.productName.cstr());
   msg->setField(VID_VENDOR, m_system.vendor.cstr());
   if ((m_capabilities & NC_IS_ETHERNET_IP) != 0)
   {
      const wchar_t *typeName = CIP_DeviceTypeNameFromCode(m_industrial.cip.deviceType);
      if (typeName != nullptr)
         msg->setField(VID_CIP_DEVICE_TYPE_NAME, typeName);
   }
   NodeClientView::fillRadioInterfacesLocked(*this, msg);
}

void NodeClientView::fillRadioInterfacesLocked(const Node &node, OVCPMessage *msg)
{
   int count = (node.m_inventory.radioInterfaces != nullptr) ? node.m_inventory.radioInterfaces->size() : 0;
   msg->setField(VID_RADIO_COUNT, static_cast<uint16_t>(count));
   uint32_t fieldId = VID_RADIO_LIST_BASE;
   for (int i = 0; i < count; i++, fieldId += NODE_LIST_ENTRY_FIELDS)
   {
      const RadioInterfaceInfo *radio = node.m_inventory.radioInterfaces->get(i);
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
   bool withCredentials = MayReadCredentials(getUserRights(userId));
   NodeClientView::fillIdentityLocked(*this, msg);
   NodeClientView::fillAgentSettingsLocked(*this, msg, withCredentials);
   NodeClientView::fillSnmpSettingsLocked(*this, msg, withCredentials);
   NodeClientView::fillProxiesLocked(*this, msg);
   NodeClientView::fillSystemInformationLocked(*this, msg);
   NodeClientView::fillPlacementLocked(*this, msg);
   NodeClientView::fillRemoteAccessLocked(*this, msg, withCredentials);
   NodeClientView::fillIcmpSettingsLocked(*this, msg);
   NodeClientView::fillIndustrialSettingsLocked(*this, msg);
   NodeClientView::fillStatusDetailsLocked(*this, msg);
   NodeClientView::fillTrapCredentialsLocked(*this, msg, withCredentials);
   msg->setField(VID_NUM_ADDITIONAL_SNMP_AGENTS, static_cast<int32_t>(m_snmp.additionalAgents.size()));
   uint32_t fieldId = VID_ADDITIONAL_SNMP_AGENTS_BASE;
   for (const AdditionalSnmpAgent &agent : m_snmp.additionalAgents)
   {
      agent.fillMessage(msg, fieldId, withCredentials);
      fieldId += NODE_LIST_ENTRY_FIELDS;
   }
}

void NodeClientView::fillIdentityLocked(const Node &node, OVCPMessage *msg)
{
   msg->setField(VID_PRIMARY_NAME, node.m_primaryHostName);
   msg->setField(VID_NODE_TYPE, static_cast<uint16_t>(node.m_system.nodeType));
   msg->setField(VID_NODE_SUBTYPE, node.m_system.nodeSubType);
   msg->setField(VID_HYPERVISOR_TYPE, node.m_system.hypervisorType);
   msg->setField(VID_HYPERVISOR_INFO, node.m_system.hypervisorInfo.cstr());
   msg->setField(VID_PRODUCT_CODE, node.m_system.productCode.cstr());
   msg->setField(VID_PRODUCT_VERSION, node.m_system.productVersion.cstr());
   msg->setField(VID_SERIAL_NUMBER, node.m_system.serialNumber.cstr());
}

void NodeClientView::fillAgentSettingsLocked(const Node &node, OVCPMessage *msg, bool withCredentials)
{
   msg->setField(VID_AGENT_PORT, node.m_agent.port);
   msg->setField(VID_AGENT_CACHE_MODE, node.m_agent.cacheMode);
   if (withCredentials)
      msg->setField(VID_SHARED_SECRET, node.m_agent.secret);
   msg->setField(VID_AGENT_VERSION, node.m_agentState.version);
   msg->setField(VID_AGENT_ID, node.m_agent.id);
   msg->setField(VID_HARDWARE_ID, node.m_hardwareId.value(), HARDWARE_ID_LENGTH);
   msg->setField(VID_PLATFORM_NAME, node.m_agentState.platformName);
   msg->setField(VID_AGENT_PLATFORM_NAME, node.m_agentState.agentPlatformName);
   msg->setField(VID_AGENT_COMPRESSION_MODE, node.m_agent.compressionMode);
   msg->setField(VID_CERT_MAPPING_METHOD, static_cast<int16_t>(node.m_agent.certificateMappingMethod));
   if (!node.m_agent.certificateMappingData.isEmpty())
      msg->setField(VID_CERT_MAPPING_DATA, node.m_agent.certificateMappingData);
   if (!node.m_agent.certificateSubject.isEmpty())
      msg->setField(VID_AGENT_CERT_SUBJECT, node.m_agent.certificateSubject);
   msg->setField(VID_AGENT_TLS_MODE, node.m_agent.tlsMode);
   wchar_t fingerprint[65] = L"";
   if (node.m_agent.certificateFingerprintValid)
      BinToStrW(node.m_agent.certificateFingerprint, sizeof(node.m_agent.certificateFingerprint), fingerprint);
   msg->setField(VID_AGENT_CERT_FINGERPRINT, fingerprint);
}

// The USM user name is as secret as the community: field 18 holds either.
void NodeClientView::fillSnmpSettingsLocked(const Node &node, OVCPMessage *msg, bool withCredentials)
{
   if (withCredentials)
   {
      msg->setFieldFromMBString(VID_SNMP_AUTH_OBJECT, node.m_snmp.security.getCommunity());
      msg->setFieldFromMBString(VID_SNMP_AUTH_PASSWORD, node.m_snmp.security.getAuthPassword());
      msg->setFieldFromMBString(VID_SNMP_PRIV_PASSWORD, node.m_snmp.security.getPrivPassword());
   }
   msg->setField(VID_SNMP_USM_METHODS, static_cast<uint16_t>((node.m_snmp.security.getAuthMethod() & 0xFF) |
                                                             ((node.m_snmp.security.getPrivMethod() & 0xFF) << 8)));
   msg->setField(VID_SNMP_OID, node.m_snmp.objectId.toString());
   msg->setField(VID_SNMP_PORT, node.m_snmp.port);
   msg->setField(VID_SNMP_VERSION, static_cast<uint16_t>(node.m_snmp.version));
   msg->setFieldFromUtf8String(VID_SNMP_CODEPAGE, node.m_snmp.codepage);
   msg->setField(VID_USE_IFXTABLE, node.m_snmp.useIfXTable);
}

void NodeClientView::fillProxiesLocked(const Node &node, OVCPMessage *msg)
{
   msg->setField(VID_POLLER_NODE_ID, node.m_pollerNode);
   msg->setField(VID_ZONE_UIN, node.m_zoneUIN);
   msg->setField(VID_AGENT_PROXY, node.m_proxies[ProxyKind::AGENT]);
   msg->setField(VID_SNMP_PROXY, node.m_proxies[ProxyKind::SNMP]);
   msg->setField(VID_MQTT_PROXY, node.m_proxies[ProxyKind::MQTT]);
   msg->setField(VID_MODBUS_PROXY, node.m_proxies[ProxyKind::MODBUS]);
   msg->setField(VID_ETHERNET_IP_PROXY, node.m_proxies[ProxyKind::ETHERNET_IP]);
   msg->setField(VID_ICMP_PROXY, node.m_proxies[ProxyKind::ICMP]);
   msg->setField(VID_REQUIRED_POLLS, static_cast<uint16_t>(node.m_requiredPollCount));
}

void NodeClientView::fillSystemInformationLocked(const Node &node, OVCPMessage *msg)
{
   msg->setField(VID_SYS_NAME, node.m_sysName);
   msg->setField(VID_SYS_DESCRIPTION, node.m_system.sysDescription);
   msg->setField(VID_SYS_CONTACT, node.m_system.sysContact);
   msg->setField(VID_SYS_LOCATION, node.m_system.sysLocation);
   msg->setField(VID_BOOT_TIME, static_cast<int64_t>(node.m_pollState.bootTime));
   msg->setField(VID_LAST_AGENT_COMM_TIME, static_cast<int64_t>(node.m_agentState.lastCommTime));
   msg->setField(VID_BRIDGE_BASE_ADDRESS, node.m_bridgeBaseAddress, node.m_bridgeBaseAddressLength);
   if (!node.m_lldpNodeId.isEmpty())
      msg->setField(VID_LLDP_NODE_ID, node.m_lldpNodeId);
   if (node.m_device.driver != nullptr)
   {
      msg->setField(VID_DRIVER_NAME, node.m_device.driver->getName());
      msg->setField(VID_DRIVER_VERSION, node.m_device.driver->getVersion());
   }
   msg->setFieldFromUtf8String(VID_SYSLOG_CODEPAGE, node.m_received.syslogCodepage);
   msg->setField(VID_OSPF_ROUTER_ID, InetAddress(node.m_ospf.routerId, 32));
   msg->setField(VID_DECOMMISSION_TIME, static_cast<int64_t>(node.m_decommissionTime));
}

void NodeClientView::fillPlacementLocked(const Node &node, OVCPMessage *msg)
{
   msg->setField(VID_PHYSICAL_CONTAINER_ID, node.m_placement.physicalContainer);
   msg->setField(VID_RACK_IMAGE_FRONT, node.m_placement.rackImageFront);
   msg->setField(VID_RACK_IMAGE_REAR, node.m_placement.rackImageRear);
   msg->setField(VID_RACK_POSITION, node.m_placement.rackPosition);
   msg->setField(VID_RACK_HEIGHT, node.m_placement.rackHeight);
   msg->setField(VID_RACK_ORIENTATION, static_cast<int16_t>(node.m_placement.rackOrientation));
   msg->setField(VID_PORT_ROW_COUNT, node.m_placement.portRowCount);
   msg->setField(VID_PORT_NUMBERING_SCHEME, node.m_placement.portNumberingScheme);
   if (!node.m_placement.chassisPlacementConfig.empty())
      msg->setFieldFromUtf8String(VID_CHASSIS_PLACEMENT, node.m_placement.chassisPlacementConfig.c_str());
}

void NodeClientView::fillRemoteAccessLocked(const Node &node, OVCPMessage *msg, bool withCredentials)
{
   msg->setField(VID_SSH_PROXY, node.m_proxies[ProxyKind::SSH]);
   msg->setField(VID_SSH_LOGIN, node.m_remoteAccess.sshLogin);
   msg->setField(VID_SSH_KEY_ID, node.m_remoteAccess.sshKeyId);
   if (withCredentials)
      msg->setField(VID_SSH_PASSWORD, node.m_remoteAccess.sshPassword);
   msg->setField(VID_SSH_PORT, node.m_remoteAccess.sshPort);
   msg->setField(VID_NETCONF_PORT, node.m_remoteAccess.netconfPort);
   msg->setField(VID_NETCONF_PROXY, node.m_proxies[ProxyKind::NETCONF]);
   msg->setField(VID_VNC_PROXY, node.m_proxies[ProxyKind::VNC]);
   if (withCredentials)
      msg->setField(VID_VNC_PASSWORD, node.m_remoteAccess.vncPassword);
   msg->setField(VID_VNC_PORT, node.m_remoteAccess.vncPort);
}

void NodeClientView::fillIcmpSettingsLocked(const Node &node, OVCPMessage *msg)
{
   msg->setField(VID_ICMP_COLLECTION_MODE, static_cast<int16_t>(node.m_icmp.polling));
   bool collected = (node.m_icmp.polling == 1) || ((node.m_icmp.polling == 0) && IsServerFlagSet(AF_COLLECT_ICMP_STATISTICS));
   auto primary = node.m_icmp.statCollectors.find(L"PRI");
   bool withStatistics = collected && !node.m_icmp.statCollectors.empty() && IsUsableUnicastAddress(node.m_primaryIpAddress);
   if (withStatistics && (primary != node.m_icmp.statCollectors.end()))
   {
      const IcmpStatCollector &collector = *primary->second;
      msg->setField(VID_ICMP_LAST_RESPONSE_TIME, collector.last());
      msg->setField(VID_ICMP_MIN_RESPONSE_TIME, collector.minimum());
      msg->setField(VID_ICMP_MAX_RESPONSE_TIME, collector.maximum());
      msg->setField(VID_ICMP_AVG_RESPONSE_TIME, collector.average());
      msg->setField(VID_ICMP_PACKET_LOSS, static_cast<uint32_t>(collector.packetLoss()));
   }
   msg->setField(VID_HAS_ICMP_DATA, static_cast<int16_t>(withStatistics ? 1 : 0));
   msg->setField(VID_ICMP_TARGET_COUNT, static_cast<int32_t>(node.m_icmp.targets.size()));
   for (int i = 0; i < node.m_icmp.targets.size(); i++)
      msg->setField(VID_ICMP_TARGET_LIST_BASE + static_cast<uint32_t>(i), node.m_icmp.targets.get(i));
}

void NodeClientView::fillIndustrialSettingsLocked(const Node &node, OVCPMessage *msg)
{
   msg->setField(VID_ETHERNET_IP_PORT, node.m_industrial.eipPort);
   if (node.m_industrial.eipAddress.isValidUnicast())
      msg->setField(VID_ETHERNET_IP_ADDRESS, node.m_industrial.eipAddress);
   if ((node.m_capabilities & NC_IS_ETHERNET_IP) != 0)
   {
      msg->setField(VID_CIP_DEVICE_TYPE, node.m_industrial.cip.deviceType);
      msg->setField(VID_CIP_STATUS, node.m_industrial.cip.status);
      msg->setField(VID_CIP_STATUS_TEXT, CIP_DecodeDeviceStatus(node.m_industrial.cip.status));
      if (const wchar_t *extended = CIP_DecodeExtendedDeviceStatus(node.m_industrial.cip.status))
         msg->setField(VID_CIP_EXT_STATUS_TEXT, extended);
      msg->setField(VID_CIP_STATE, static_cast<uint16_t>(node.m_industrial.cip.state));
      if (const wchar_t *state = CIP_DeviceStateTextFromCode(node.m_industrial.cip.state))
         msg->setField(VID_CIP_STATE_TEXT, state);
      msg->setField(VID_CIP_VENDOR_CODE, node.m_industrial.cip.vendorCode);
   }
   msg->setField(VID_MODBUS_TCP_PORT, node.m_industrial.modbusTcpPort);
   msg->setField(VID_MODBUS_UNIT_ID, node.m_industrial.modbusUnitId);
}

void NodeClientView::fillStatusDetailsLocked(const Node &node, OVCPMessage *msg)
{
   msg->setField(VID_CONFIG_BACKUP_STATUS, static_cast<int16_t>(node.m_device.configBackupStatus));
   msg->setField(VID_CONFIG_BACKUP_JOB_TIME, static_cast<int64_t>(node.m_device.configBackupTime));
   msg->setField(VID_CONFIG_BACKUP_JOB_MESSAGE, node.m_device.configBackupMessage);
   bool reconciling = (node.m_agentState.reconciliation != nullptr) && node.m_agentState.reconciliation->inProgress;
   msg->setField(VID_RECONCILIATION_STATE, static_cast<int16_t>(reconciling ? 1 : 0));
   msg->setField(VID_NETWORK_PATH_CHECK_REASON, static_cast<int16_t>(node.m_pollState.pathCheckReason));
   msg->setField(VID_NETWORK_PATH_CHECK_NODE_ID, node.m_pollState.pathCheckNodeId);
   msg->setField(VID_NETWORK_PATH_CHECK_INTERFACE_ID, node.m_pollState.pathCheckInterfaceId);
   IntegerArray<uint32_t> observationPoints;
   GetObservationPointIdsForNode(node.id, &observationPoints);
   msg->setFieldFromInt32Array(VID_OBSERVATION_POINTS, observationPoints.size(), observationPoints.getBuffer());
}

void NodeClientView::fillTrapCredentialsLocked(const Node &node, OVCPMessage *msg, bool withCredentials)
{
   if (node.m_snmp.trapSecurity == nullptr)
      return;
   msg->setField(VID_TRAP_SNMP_VERSION, static_cast<uint16_t>(node.m_snmp.trapVersion));
   if (withCredentials)
   {
      msg->setFieldFromMBString(VID_ALT_SNMP_AUTH_OBJECT, node.m_snmp.trapSecurity->getCommunity());
      msg->setFieldFromMBString(VID_ALT_SNMP_AUTH_PASSWORD, node.m_snmp.trapSecurity->getAuthPassword());
      msg->setFieldFromMBString(VID_ALT_SNMP_PRIV_PASSWORD, node.m_snmp.trapSecurity->getPrivPassword());
   }
   msg->setField(VID_ALT_SNMP_USM_METHODS, static_cast<uint16_t>((node.m_snmp.trapSecurity->getAuthMethod() & 0xFF) |
                                                                 ((node.m_snmp.trapSecurity->getPrivMethod() & 0xFF) << 8)));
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
