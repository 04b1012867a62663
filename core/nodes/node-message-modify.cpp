// A client's modification message for a node: every field read and checked
// first, then applied together, so that a refused message changes nothing.
// A credential sent back as the masked text its user was shown stays as it
// was.
#include "node-change.h"

#include "ovcore-comm-tunnels.h"
#include "ovcore-nodes-masked-credential.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-usable-address.h"
#include "node-change-internal.h"
#include "node-identity-internal.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>

#include <cwchar>

// Secrets and names of SNMP credentials are read as 8-bit text of at most
// 255 bytes.
static std::string ReadSnmpText(const OVCPMessage &msg, uint32_t fieldId)
{
   char text[256];
   msg.getFieldAsMBString(fieldId, text, sizeof(text));
   return text;
}

static bool IsMaskedCredential(const OVCPMessage &msg, uint32_t fieldId)
{
   wchar_t text[16] = L"";
   msg.getFieldAsString(fieldId, text, 16);
   return wcscmp(text, MASKED_CREDENTIAL_TEXT) == 0;
}

// A field present and not masked.
static bool CarriesCredential(const OVCPMessage &msg, uint32_t fieldId)
{
   return msg.isFieldExist(fieldId) && !IsMaskedCredential(msg, fieldId);
}

// A masked name or password is left out of the change.
static SnmpCredentialsChange ReadSnmpCredentials(const OVCPMessage &msg, uint32_t nameId, uint32_t authId, uint32_t privId,
                                                 uint32_t methodsId)
{
   SnmpCredentialsChange change;
   if (!IsMaskedCredential(msg, nameId))
      change.authName = ReadSnmpText(msg, nameId);
   if (!IsMaskedCredential(msg, authId))
      change.authPassword = ReadSnmpText(msg, authId);
   if (!IsMaskedCredential(msg, privId))
      change.privPassword = ReadSnmpText(msg, privId);
   uint16_t methods = msg.getFieldAsUInt16(methodsId);
   change.authMethod = static_cast<SNMP_AuthMethod>(methods & 0xFF);
   change.privMethod = static_cast<SNMP_EncryptionMethod>(methods >> 8);
   return change;
}

// The whole text, or its first maxLength characters.
static String ReadText(const OVCPMessage &msg, uint32_t fieldId, size_t maxLength = 0)
{
   wchar_t *text = msg.getFieldAsString(fieldId);
   String result((text != nullptr) ? text : L"");
   MemFree(text);
   return (maxLength > 0) ? result.left(maxLength) : result;
}

// Versions the node can speak: 1, 2c and 3.
static bool IsSnmpVersionCode(int code)
{
   return (code == SNMP_VERSION_1) || (code == SNMP_VERSION_2C) || (code == SNMP_VERSION_3);
}

// An agent sent back with masked credentials keeps those of the node's
// agent of the same name.
static void KeepMaskedAgentCredentials(const OVCPMessage &msg, uint32_t fieldId, const std::vector<AdditionalSnmpAgent> &stored,
                                       AdditionalSnmpAgent *agent)
{
   bool name = IsMaskedCredential(msg, fieldId + 4), auth = IsMaskedCredential(msg, fieldId + 5),
        priv = IsMaskedCredential(msg, fieldId + 6);
   if (!name && !auth && !priv)
      return;
   for (const AdditionalSnmpAgent &previous : stored)
   {
      if (wcscmp(previous.getName(), agent->getName()) != 0)
         continue;
      const SNMP_SecurityContext &kept = previous.getSecurityContext();
      SNMP_SecurityContext sent = agent->getSecurityContext();
      agent->createSecurityContext(name ? kept.getCommunity() : sent.getCommunity(), auth ? kept.getAuthPassword() : sent.getAuthPassword(),
                                   priv ? kept.getPrivPassword() : sent.getPrivPassword(),
                                   (sent.getAuthMethod() & 0xFF) | ((sent.getPrivMethod() & 0xFF) << 8), sent.getContextName());
      return;
   }
}

static uint32_t ReadAgents(const OVCPMessage &msg, const std::vector<AdditionalSnmpAgent> &stored, std::vector<AdditionalSnmpAgent> *agents)
{
   int count = ReadListCount(msg, VID_NUM_ADDITIONAL_SNMP_AGENTS);
   uint32_t fieldId = VID_ADDITIONAL_SNMP_AGENTS_BASE;
   for (int i = 0; i < count; i++, fieldId += 10)
   {
      AdditionalSnmpAgent agent(msg, fieldId);
      KeepMaskedAgentCredentials(msg, fieldId, stored, &agent);
      const InetAddress &address = agent.getAddress();
      if ((*agent.getName() == 0) || (agent.getPort() == 0) || (agent.getVersion() == SNMP_VERSION_DEFAULT) ||
          (address.isValid() && !address.isValidUnicast()))
         return RCC_INVALID_ARGUMENT;
      agents->push_back(agent);
   }
   return CheckAdditionalSnmpAgentNames(*agents);
}

static std::string ReadCodepage(const OVCPMessage &msg, uint32_t fieldId)
{
   char text[16];
   msg.getFieldAsUtf8String(fieldId, text, sizeof(text));
   return text;
}

static uint32_t ReadAgentTlsSettings(const OVCPMessage &msg, NodeChange *change)
{
   if (msg.isFieldExist(VID_AGENT_TLS_MODE))
   {
      int16_t mode = msg.getFieldAsInt16(VID_AGENT_TLS_MODE);
      if ((mode < 0) || (mode > 2))
         return RCC_INVALID_ARGUMENT;
      change->agentTlsMode = mode;
   }
   if (msg.isFieldExist(VID_AGENT_CERT_FINGERPRINT))
   {
      char text[80];
      msg.getFieldAsUtf8String(VID_AGENT_CERT_FINGERPRINT, text, sizeof(text));
      std::array<uint8_t, 32> fingerprint;
      if (text[0] == 0)
         change->agentCertFingerprint.emplace();
      else if (ParseCertificateFingerprint(text, &fingerprint))
         change->agentCertFingerprint = fingerprint;
      else
         return RCC_INVALID_ARGUMENT;
   }
   return RCC_SUCCESS;
}

// A masked name leaves the trap credentials as they are.
static void ReadTrapCredentials(const OVCPMessage &msg, NodeChange *change)
{
   if (IsMaskedCredential(msg, VID_ALT_SNMP_AUTH_OBJECT))
      return;
   TrapCredentialsChange trap;
   trap.credentials =
       ReadSnmpCredentials(msg, VID_ALT_SNMP_AUTH_OBJECT, VID_ALT_SNMP_AUTH_PASSWORD, VID_ALT_SNMP_PRIV_PASSWORD, VID_ALT_SNMP_USM_METHODS);
   trap.remove = trap.credentials.authName->empty();
   trap.replace = true;
   if (msg.isFieldExist(VID_TRAP_SNMP_VERSION))
      trap.version = static_cast<SNMP_Version>(msg.getFieldAsUInt16(VID_TRAP_SNMP_VERSION));
   change->trapCredentials = trap;
}

static InetAddressList ReadIcmpTargets(const OVCPMessage &msg)
{
   InetAddressList targets;
   int count = ReadListCount(msg, VID_ICMP_TARGET_COUNT);
   for (int i = 0; i < count; i++)
   {
      InetAddress address = msg.getFieldAsInetAddress(VID_ICMP_TARGET_LIST_BASE + static_cast<uint32_t>(i));
      if (IsUsableUnicastAddress(address))
         targets.add(address);
   }
   return targets;
}

uint32_t NodeChangeSteps::readMessageChange(const Node &node, const OVCPMessage &msg, NodeChange *change)
{
   if (msg.isFieldExist(VID_IP_ADDRESS))
      change->primaryAddress = msg.getFieldAsInetAddress(VID_IP_ADDRESS);
   if (msg.isFieldExist(VID_PRIMARY_NAME))
   {
      String hostName = ReadText(msg, VID_PRIMARY_NAME, 255);
      if (!hostName.equals(node.m_primaryHostName))
         change->primaryName = hostName;
   }
   if (msg.isFieldExist(VID_POLLER_NODE_ID))
      change->pollerNode = msg.getFieldAsUInt32(VID_POLLER_NODE_ID);
   if (msg.isFieldExist(VID_EXPECTED_CAPABILITIES))
      change->expectedCapabilities = msg.getFieldAsUInt64(VID_EXPECTED_CAPABILITIES);
   if (msg.isFieldExist(VID_AGENT_PORT))
      change->agentPort = msg.getFieldAsUInt16(VID_AGENT_PORT);
   if (msg.isFieldExist(VID_AGENT_CACHE_MODE))
      change->agentCacheMode = msg.getFieldAsInt16(VID_AGENT_CACHE_MODE);
   if (CarriesCredential(msg, VID_SHARED_SECRET))
      change->sharedSecret = ReadText(msg, VID_SHARED_SECRET, 88);
   uint32_t rcc = ReadAgentTlsSettings(msg, change);
   if (rcc != RCC_SUCCESS)
      return rcc;
   if (msg.isFieldExist(VID_SNMP_VERSION))
   {
      int16_t code = msg.getFieldAsInt16(VID_SNMP_VERSION);
      if (!IsSnmpVersionCode(code))
         return RCC_INVALID_ARGUMENT;
      change->snmpVersion = static_cast<SNMP_Version>(code);
   }
   if (msg.isFieldExist(VID_SNMP_PORT))
      change->snmpPort = msg.getFieldAsUInt16(VID_SNMP_PORT);
   if (msg.isFieldExist(VID_SNMP_AUTH_OBJECT))
      change->snmpCredentials =
          ReadSnmpCredentials(msg, VID_SNMP_AUTH_OBJECT, VID_SNMP_AUTH_PASSWORD, VID_SNMP_PRIV_PASSWORD, VID_SNMP_USM_METHODS);
   if (msg.isFieldExist(VID_ALT_SNMP_AUTH_OBJECT))
      ReadTrapCredentials(msg, change);
   if (msg.isFieldExist(VID_NUM_ADDITIONAL_SNMP_AGENTS))
   {
      std::vector<AdditionalSnmpAgent> agents;
      if ((rcc = ReadAgents(msg, node.m_snmp.additionalAgents, &agents)) != RCC_SUCCESS)
         return rcc;
      change->additionalSnmpAgents = agents;
   }
   readMessageAccessSettings(node, msg, change);
   if (msg.isFieldExist(VID_CERT_MAPPING_METHOD))
   {
      int16_t method = msg.getFieldAsInt16(VID_CERT_MAPPING_METHOD);
      if ((method < MAP_CERTIFICATE_BY_SUBJECT) || (method > MAP_CERTIFICATE_BY_TEMPLATE_ID))
         return RCC_INVALID_ARGUMENT;
      change->certificateMappingMethod = method;
      change->certificateMappingData = ReadText(msg, VID_CERT_MAPPING_DATA);
   }
   if (msg.isFieldExist(VID_SYSLOG_CODEPAGE))
      change->syslogCodepage = ReadCodepage(msg, VID_SYSLOG_CODEPAGE);
   if (msg.isFieldExist(VID_SNMP_CODEPAGE))
      change->snmpCodepage = ReadCodepage(msg, VID_SNMP_CODEPAGE);
   return RCC_SUCCESS;
}

template <typename T> static void ReadMessageInteger(const OVCPMessage &msg, uint32_t fieldId, std::optional<T> *value)
{
   if (msg.isFieldExist(fieldId))
      *value = static_cast<T>(msg.getFieldAsInt64(fieldId));
}

// The fields no check refuses: proxies, ports, placement and remote access.
void NodeChangeSteps::readMessageAccessSettings(const Node &node, const OVCPMessage &msg, NodeChange *change)
{
   ReadMessageInteger(msg, VID_ETHERNET_IP_PORT, &change->eipPort);
   if (msg.isFieldExist(VID_ETHERNET_IP_ADDRESS))
      change->eipAddress = msg.getFieldAsInetAddress(VID_ETHERNET_IP_ADDRESS);
   ReadMessageInteger(msg, VID_AGENT_PROXY, &change->agentProxy);
   ReadMessageInteger(msg, VID_SNMP_PROXY, &change->snmpProxy);
   ReadMessageInteger(msg, VID_ICMP_PROXY, &change->icmpProxy);
   ReadMessageInteger(msg, VID_ETHERNET_IP_PROXY, &change->eipProxy);
   ReadMessageInteger(msg, VID_MQTT_PROXY, &change->mqttProxy);
   ReadMessageInteger(msg, VID_MODBUS_PROXY, &change->modbusProxy);
   ReadMessageInteger(msg, VID_MODBUS_TCP_PORT, &change->modbusTcpPort);
   ReadMessageInteger(msg, VID_MODBUS_UNIT_ID, &change->modbusUnitId);
   ReadMessageInteger(msg, VID_REQUIRED_POLLS, &change->requiredPollCount);
   if (msg.isFieldExist(VID_USE_IFXTABLE))
      change->useIfXTable = static_cast<uint16_t>(msg.getFieldAsUInt16(VID_USE_IFXTABLE) & 0xFF);
   ReadMessageInteger(msg, VID_PHYSICAL_CONTAINER_ID, &change->physicalContainer);
   change->queueContainerBinding = change->physicalContainer.has_value();
   if (msg.isFieldExist(VID_RACK_IMAGE_FRONT))
      change->rackImageFront = msg.getFieldAsGUID(VID_RACK_IMAGE_FRONT);
   if (msg.isFieldExist(VID_RACK_IMAGE_REAR))
      change->rackImageRear = msg.getFieldAsGUID(VID_RACK_IMAGE_REAR);
   ReadMessageInteger(msg, VID_RACK_POSITION, &change->rackPosition);
   ReadMessageInteger(msg, VID_RACK_HEIGHT, &change->rackHeight);
   if (msg.isFieldExist(VID_CHASSIS_PLACEMENT))
   {
      char *text = msg.getFieldAsUtf8String(VID_CHASSIS_PLACEMENT);
      change->chassisPlacement = std::optional<std::string>(std::string((text != nullptr) ? text : ""));
      MemFree(text);
   }
   ReadMessageInteger(msg, VID_SSH_PROXY, &change->sshProxy);
   if (CarriesCredential(msg, VID_SSH_LOGIN))
      change->sshLogin = ReadText(msg, VID_SSH_LOGIN);
   if (CarriesCredential(msg, VID_SSH_PASSWORD))
      change->sshPassword = ReadText(msg, VID_SSH_PASSWORD);
   ReadMessageInteger(msg, VID_SSH_KEY_ID, &change->sshKeyId);
   ReadMessageInteger(msg, VID_SSH_PORT, &change->sshPort);
   ReadMessageInteger(msg, VID_NETCONF_PROXY, &change->netconfProxy);
   ReadMessageInteger(msg, VID_NETCONF_PORT, &change->netconfPort);
   ReadMessageInteger(msg, VID_VNC_PROXY, &change->vncProxy);
   if (msg.isFieldExist(VID_VNC_PASSWORD))
      change->vncPassword = ReadText(msg, VID_VNC_PASSWORD);
   ReadMessageInteger(msg, VID_VNC_PORT, &change->vncPort);
   ReadMessageInteger(msg, VID_AGENT_COMPRESSION_MODE, &change->agentCompressionMode);
   ReadMessageInteger(msg, VID_RACK_ORIENTATION, &change->rackOrientation);
   if (msg.isFieldExist(VID_ICMP_COLLECTION_MODE))
   {
      int16_t mode = msg.getFieldAsInt16(VID_ICMP_COLLECTION_MODE);
      change->icmpStatisticsMode = ((mode == 1) || (mode == 2)) ? mode : 0;
   }
   if (msg.isFieldExist(VID_ICMP_TARGET_COUNT))
      change->icmpTargets = ReadIcmpTargets(msg);
}

uint32_t Node::modifyFromMessageInternal(const OVCPMessage &msg, ClientSession *session)
{
   NodeChange change;
   uint32_t rcc = NodeChangeSteps::applyCheckedChangeLocked(*this, NodeChangeSteps::readMessageChange(*this, msg, &change), &change);
   return (rcc == RCC_SUCCESS) ? DataCollectionTarget::modifyFromMessageInternal(msg, session) : rcc;
}

// The address moves the node in the address indexes and drops the agent
// link, neither of which may happen under m_mutex.
uint32_t Node::modifyFromMessageInternalStage2(const OVCPMessage &msg, ClientSession *session)
{
   if (msg.isFieldExist(VID_IP_ADDRESS))
   {
      setPrimaryIPAddress(msg.getFieldAsInetAddress(VID_IP_ADDRESS));
      NodeIdentitySteps::dropPrimaryAgentConnection(*this);
   }
   return DataCollectionTarget::modifyFromMessageInternalStage2(msg, session);
}
