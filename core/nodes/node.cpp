// A node's construction and its identity: addresses and names, LLDP and bridge IDs,
// capabilities, agent and hardware IDs, flags, the mapping of its agent certificate and copies of
// its inventory fields.
#include "ovcore-kernel-configvars.h"
#include "ovcore-nodes-newnode.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-insert.h"

#include "ovcore-events-builder.h"
#include "node-access-internal.h"
#include "node-interface-sync-internal.h"

#include <ovtext.h>

#include <algorithm>
#include <cstring>

static constexpr uint32_t NODE_POLL_TYPES =
    POLL_TYPE_STATUS | POLL_TYPE_CONFIGURATION | POLL_TYPE_TOPOLOGY | POLL_TYPE_ROUTING_TABLE | POLL_TYPE_DISCOVERY | POLL_TYPE_ICMP;

// The community a node is polled with until it is told another.
static SNMP_SecurityContext DefaultSnmpSecurity()
{
   char community[SNMP_MAX_SECRET_LEN];
   ConfigReadStrUTF8(L"SNMP.DefaultCommunity", community, sizeof(community), "derode");
   return SNMP_SecurityContext(community);
}

// The SNMP community of both comes from "SNMP.DefaultCommunity"; the
// NewNodeData one takes the context of the data when it has one, makes
// flags the node flags and leaves the node unpublished, awaiting its
// first configuration poll.
Node::Node() : DataCollectionTarget(NODE_POLL_TYPES)
{
   m_snmp.security = DefaultSnmpSecurity();
}

Node::Node(const NewNodeData *data, uint32_t flags)
    : DataCollectionTarget((data->name[0] != 0) ? data->name : data->ipAddr.toString().cstr(), NODE_POLL_TYPES), m_zoneUIN(data->zoneUIN),
      m_primaryIpAddress(data->ipAddr), m_primaryHostName(data->ipAddr.toString())
{
   m_agent.id = data->agentId;
   m_agent.port = data->agentPort;
   m_agent.secret = data->agentSecret.left(88);
   m_snmp.version = data->snmpVersion;
   m_snmp.port = data->snmpPort;
   m_snmp.security = (data->snmpSecurity != nullptr) ? *data->snmpSecurity : DefaultSnmpSecurity();
   m_remoteAccess.sshPort = data->sshPort;
   m_remoteAccess.sshLogin = data->sshLogin;
   m_remoteAccess.sshPassword = data->sshPassword;
   m_remoteAccess.sshKeyId = data->sshKeyId;
   m_remoteAccess.vncPort = data->vncPort;
   m_remoteAccess.vncPassword = data->vncPassword;
   m_industrial.modbusUnitId = data->modbusUnitId;
   m_industrial.modbusTcpPort = data->modbusTcpPort;
   m_industrial.eipPort = data->etherNetIpPort;
   m_industrial.eipAddress = data->etherNetIpAddress;
   m_proxies[ProxyKind::AGENT] = data->agentProxy;
   m_proxies[ProxyKind::SNMP] = data->snmpProxy;
   m_proxies[ProxyKind::MODBUS] = data->modbusProxy;
   m_proxies[ProxyKind::ETHERNET_IP] = data->etherNetIpProxy;
   m_proxies[ProxyKind::ICMP] = data->icmpProxy;
   m_proxies[ProxyKind::SSH] = data->sshProxy;
   m_proxies[ProxyKind::MQTT] = data->mqttProxy;
   m_proxies[ProxyKind::VNC] = data->vncProxy;
   m_flags = flags;
   m_runtimeFlags |= NDF_AWAITING_FIRST_CONF_POLL;
   setWebServiceProxy(data->webServiceProxy);
   m_creationTime = time(nullptr);
   m_isUnpublished = true;
}

Node::Node(const wchar_t *nodeName, const InetAddress &primaryAddress, int32_t zoneUIN)
    : DataCollectionTarget(nodeName, NODE_POLL_TYPES), m_zoneUIN(zoneUIN), m_primaryIpAddress(primaryAddress),
      m_primaryHostName(primaryAddress.toString())
{
}

InetAddress Node::getPrimaryIpAddress() const
{
   LockGuard guard(m_mutex);
   return m_primaryIpAddress;
}

void Node::setPrimaryIPAddress(const InetAddress &address)
{
   InetAddress oldAddress;
   {
      LockGuard guard(m_mutex);
      if (m_primaryIpAddress.equals(address))
         return;
      oldAddress = m_primaryIpAddress;
      m_primaryIpAddress = address;
   }
   if (!isExternalGateway())
   {
      UpdateNodeIndex(oldAddress, address, std::static_pointer_cast<Node>(shared_from_this()));
      // Without a protocol that reports interfaces the fake interface is
      // the only holder of the address.
      if ((getCapabilities() & (NC_IS_SNMP | NC_IS_NATIVE_AGENT | NC_IS_ETHERNET_IP)) == 0)
         NodeInterfaceSync::moveFakeInterfaces(*this, address);
   }
   setModified(CHANGE_NODE_PROPERTIES);
}

String Node::getPrimaryHostName() const
{
   LockGuard guard(m_mutex);
   return m_primaryHostName;
}

void Node::setPrimaryHostName(const wchar_t *hostName)
{
   LockGuard guard(m_mutex);
   m_primaryHostName = hostName;
}

String Node::getSysName() const
{
   LockGuard guard(m_mutex);
   return m_sysName;
}

void Node::setSysName(const wchar_t *sysName)
{
   LockGuard guard(m_mutex);
   m_sysName = sysName;
}

String Node::getLLDPNodeId() const
{
   LockGuard guard(m_mutex);
   return m_lldpNodeId;
}

void Node::setLLDPNodeId(const wchar_t *lldpId)
{
   LockGuard guard(m_mutex);
   m_lldpNodeId = lldpId;
}

bool Node::getBridgeId(uint8_t *bridgeId) const
{
   LockGuard guard(m_mutex);
   if (m_bridgeBaseAddressLength != 6)
      return false;
   memcpy(bridgeId, m_bridgeBaseAddress, 6);
   return true;
}

MacAddress Node::getStpBridgeId() const
{
   LockGuard guard(m_mutex);
   return MacAddress(m_stpBridgeId, m_stpBridgeIdLength);
}

void Node::setBridgeId(const uint8_t *bridgeId)
{
   LockGuard guard(m_mutex);
   memcpy(m_bridgeBaseAddress, bridgeId, 6);
   m_bridgeBaseAddressLength = 6;
}

uint64_t Node::getCapabilities() const
{
   LockGuard guard(m_mutex);
   return m_capabilities;
}

void Node::setCapabilities(uint64_t capabilities)
{
   LockGuard guard(m_mutex);
   m_capabilities = capabilities;
}

bool Node::updateCapabilities(uint64_t bits, bool set)
{
   LockGuard guard(m_mutex);
   uint64_t old = m_capabilities;
   m_capabilities = set ? (m_capabilities | bits) : (m_capabilities & ~bits);
   return m_capabilities != old;
}

uuid Node::getAgentId() const
{
   LockGuard guard(m_mutex);
   return m_agent.id;
}

void Node::setAgentId(const uuid &agentId)
{
   LockGuard guard(m_mutex);
   m_agent.id = agentId;
}

NodeHardwareId Node::getHardwareId() const
{
   LockGuard guard(m_mutex);
   return m_hardwareId;
}

void Node::setHardwareId(const NodeHardwareId &hardwareId)
{
   LockGuard guard(m_mutex);
   m_hardwareId = hardwareId;
}

uint32_t Node::getFlags() const
{
   LockGuard guard(m_mutex);
   return m_flags;
}

void Node::setFlags(uint32_t flags)
{
   LockGuard guard(m_mutex);
   m_flags = flags;
}

bool Node::isExternalGateway() const
{
   LockGuard guard(m_mutex);
   return (m_flags & NF_EXTERNAL_GATEWAY) != 0;
}

void Node::setExternalGateway(bool externalGateway)
{
   LockGuard guard(m_mutex);
   m_flags = externalGateway ? (m_flags | NF_EXTERNAL_GATEWAY) : (m_flags & ~NF_EXTERNAL_GATEWAY);
}

int Node::getCertificateMappingMethod() const
{
   LockGuard guard(m_mutex);
   return m_agent.certificateMappingMethod;
}

String Node::getCertificateMappingData() const
{
   LockGuard guard(m_mutex);
   return m_agent.certificateMappingData;
}

void Node::setCertificateMapping(int method, const wchar_t *data)
{
   LockGuard guard(m_mutex);
   m_agent.certificateMappingMethod = method;
   m_agent.certificateMappingData = data;
}

uint32_t Node::getDeleteEventCode() const
{
   return SYS_NODE_DELETED;
}

namespace
{
template <typename Value> Value Locked(Mutex &mutex, const Value &field)
{
   LockGuard guard(mutex);
   return field;
}
} // namespace

// Snapshots of inventory and identity fields, each copied under the
// node's mutex since a poll may be writing it.
// Unset texts are empty.
uint64_t Node::getExpectedCapabilities() const
{
   return Locked(m_mutex, m_expectedCapabilities);
}

uint32_t Node::getNodeType() const
{
   return Locked(m_mutex, m_system.nodeType);
}

String Node::getNodeSubType() const
{
   return Locked(m_mutex, m_system.nodeSubType);
}

String Node::getHypervisorType() const
{
   return Locked(m_mutex, m_system.hypervisorType);
}

String Node::getHypervisorInfo() const
{
   return Locked(m_mutex, m_system.hypervisorInfo).str();
}

String Node::getVendor() const
{
   return Locked(m_mutex, m_system.vendor).str();
}

String Node::getProductName() const
{
   return Locked(m_mutex, m_system.productName).str();
}

String Node::getProductVersion() const
{
   return Locked(m_mutex, m_system.productVersion).str();
}

String Node::getProductCode() const
{
   return Locked(m_mutex, m_system.productCode).str();
}

String Node::getSerialNumber() const
{
   return Locked(m_mutex, m_system.serialNumber).str();
}

String Node::getAgentVersion() const
{
   return Locked(m_mutex, m_agentState.version);
}

String Node::getAgentPlatformName() const
{
   return Locked(m_mutex, m_agentState.agentPlatformName);
}

String Node::getSysContact() const
{
   return Locked(m_mutex, m_system.sysContact);
}

String Node::getSysLocation() const
{
   return Locked(m_mutex, m_system.sysLocation);
}

MacAddress Node::getBridgeBaseAddress() const
{
   LockGuard guard(m_mutex);
   return MacAddress(m_bridgeBaseAddress, m_bridgeBaseAddressLength);
}

CipIdentityFields Node::getCipIdentity() const
{
   LockGuard guard(m_mutex);
   CipIdentityFields identity;
   identity.deviceType = m_industrial.cip.deviceType;
   identity.status = m_industrial.cip.status;
   identity.state = m_industrial.cip.state;
   identity.vendorCode = m_industrial.cip.vendorCode;
   return identity;
}

uint32_t Node::getProxyId(ProxyKind kind) const
{
   return NodeAccessSteps::proxySetting(*this, kind);
}

uint16_t Node::getNetconfPort() const
{
   return Locked(m_mutex, m_remoteAccess.netconfPort);
}

uint32_t Node::getPhysicalContainerId() const
{
   return Locked(m_mutex, m_placement.physicalContainer);
}

int16_t Node::getRackHeight() const
{
   return Locked(m_mutex, m_placement.rackHeight);
}

int16_t Node::getRackPosition() const
{
   return Locked(m_mutex, m_placement.rackPosition);
}
