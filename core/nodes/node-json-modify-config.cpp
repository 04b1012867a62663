// The SNMP and agent objects of a node's JSON modification, read into the
// change of the whole request.
#include "node-change.h"
#include "node-json-modify-reads.h"

#include "ovcore-comm-tunnels.h"
#include "ovcore-nodes-node.h"
#include "node-change-internal.h"

#include <ovjson.h>
#include <ovrcc.h>
#include <ovsnmp-codes.h>
#include <ovtext.h>

static bool ReadSnmpVersionName(json_t *object, std::optional<SNMP_Version> *version)
{
   json_t *field = json_object_get(object, "version");
   if (field == nullptr)
      return true;
   SNMP_Version parsed;
   if (!json_is_string(field) || !SnmpVersionFromName(json_string_value(field), &parsed))
      return false;
   *version = parsed;
   return true;
}

// A method name, or null for none.
template <typename Method>
static bool ReadSnmpMethod(json_t *object, const char *member, bool (*fromName)(const char *, Method *), Method none,
                           std::optional<Method> *method)
{
   json_t *field = json_object_get(object, member);
   if (field == nullptr)
      return true;
   Method parsed = none;
   if (!json_is_null(field) && !(json_is_string(field) && fromName(json_string_value(field), &parsed)))
      return false;
   *method = parsed;
   return true;
}

static bool ReadSnmpCredentialMembers(json_t *object, SnmpCredentialsChange *change)
{
   return ReadJsonTextOrNull(object, "authName", &change->authName) && ReadJsonTextOrNull(object, "authPassword", &change->authPassword) &&
          ReadJsonTextOrNull(object, "privPassword", &change->privPassword) &&
          ReadSnmpMethod(object, "authMethod", SnmpAuthMethodFromName, SNMP_AUTH_NONE, &change->authMethod) &&
          ReadSnmpMethod(object, "privMethod", SnmpPrivMethodFromName, SNMP_ENCRYPT_NONE, &change->privMethod);
}

static uint32_t ReadTrapMember(json_t *snmp, NodeChange *change)
{
   json_t *trap = json_object_get(snmp, "trap");
   if (trap == nullptr)
      return RCC_SUCCESS;
   TrapCredentialsChange trapChange;
   if (json_is_null(trap))
      trapChange.remove = true;
   else if (!json_is_object(trap) || !ReadSnmpVersionName(trap, &trapChange.version) ||
            !ReadSnmpCredentialMembers(trap, &trapChange.credentials))
      return RCC_INVALID_ARGUMENT;
   change->trapCredentials = trapChange;
   return RCC_SUCCESS;
}

static uint32_t ReadAgentsMember(json_t *snmp, NodeChange *change)
{
   json_t *agents = json_object_get(snmp, "agents");
   if (agents == nullptr)
      return RCC_SUCCESS;
   if (!json_is_array(agents))
      return RCC_INVALID_ARGUMENT;
   std::vector<AdditionalSnmpAgent> list;
   size_t index;
   json_t *element;
   json_array_foreach(agents, index, element)
   {
      uint32_t rcc;
      std::unique_ptr<AdditionalSnmpAgent> agent(AdditionalSnmpAgent::createFromJson(element, &rcc));
      if (agent == nullptr)
         return rcc;
      list.push_back(*agent);
   }
   uint32_t rcc = CheckAdditionalSnmpAgentNames(list);
   if (rcc == RCC_SUCCESS)
      change->additionalSnmpAgents = list;
   return rcc;
}

uint32_t NodeChangeSteps::modifyJsonSnmpConfig(const Node &node, json_t *snmp, NodeChange *change)
{
   if (!json_is_object(snmp))
      return RCC_INVALID_ARGUMENT;
   std::optional<std::string> codepage;
   if (!ReadSnmpVersionName(snmp, &change->snmpVersion) || !ReadJsonIntegerOrNull(snmp, "port", &change->snmpPort) ||
       !ReadSnmpCredentialMembers(snmp, &change->snmpCredentials) || !ReadJsonTextOrNull(snmp, "contextName", &change->snmpContextName) ||
       !ReadJsonTextOrNull(snmp, "codepage", &codepage) || !ReadJsonIntegerOrNull(snmp, "proxy", &change->snmpProxy) ||
       !ReadJsonFlag(snmp, "settingsLocked", NF_SNMP_SETTINGS_LOCKED, &change->flagValues, &change->flagMask))
      return RCC_INVALID_ARGUMENT;
   if (codepage)
      change->snmpCodepage = codepage->substr(0, 15);
   uint32_t rcc = ReadTrapMember(snmp, change);
   return (rcc == RCC_SUCCESS) ? ReadAgentsMember(snmp, change) : rcc;
}

// The position of the text (any letter case) in the names; false for
// another text or type.
template <size_t N>
static bool ReadJsonChoice(json_t *object, const char *member, const char *const (&names)[N], std::optional<int16_t> *value)
{
   json_t *field = json_object_get(object, member);
   if (field == nullptr)
      return true;
   int choice = json_is_string(field) ? json_enum_or(field, names, static_cast<int>(N), -1) : -1;
   if (choice < 0)
      return false;
   *value = static_cast<int16_t>(choice);
   return true;
}

static const char *const CACHE_MODES[] = {"default", "on", "off"};
static const char *const COMPRESSION_MODES[] = {"default", "enabled", "disabled"};
static const char *const TLS_MODES[] = {"disabled", "allowed", "required"};

static bool ReadFingerprintMember(json_t *agent, NodeChange *change)
{
   std::optional<std::string> text;
   if (!ReadJsonTextOrNull(agent, "certificateFingerprint", &text))
      return false;
   if (!text)
      return true;
   std::array<uint8_t, 32> fingerprint;
   if (text->empty())
      change->agentCertFingerprint.emplace();
   else if (ParseCertificateFingerprint(text->c_str(), &fingerprint))
      change->agentCertFingerprint = fingerprint;
   else
      return false;
   return true;
}

// Either member present sets both, the other from the node's own mapping.
static bool ReadCertificateMappingMembers(json_t *agent, int currentMethod, const String &currentData, NodeChange *change)
{
   json_t *method = json_object_get(agent, "certificateMappingMethod");
   std::optional<String> data;
   if (!ReadJsonWideTextOrNull(agent, "certificateMappingData", 0, &data))
      return false;
   CertificateMappingMethod parsed = static_cast<CertificateMappingMethod>(currentMethod);
   if ((method != nullptr) && !(json_is_string(method) && CertificateMappingMethodFromName(String(json_string_value(method)), &parsed)))
      return false;
   if ((method == nullptr) && !data)
      return true;
   change->certificateMappingMethod = parsed;
   change->certificateMappingData = data ? *data : currentData;
   return true;
}

uint32_t NodeChangeSteps::modifyJsonAgentConfig(const Node &node, json_t *agent, NodeChange *change)
{
   if (!json_is_object(agent))
      return RCC_INVALID_ARGUMENT;
   if (!ReadJsonIntegerOrNull(agent, "port", &change->agentPort) || !ReadJsonIntegerOrNull(agent, "proxy", &change->agentProxy) ||
       !ReadJsonWideTextOrNull(agent, "sharedSecret", 88, &change->sharedSecret) ||
       !ReadJsonChoice(agent, "cacheMode", CACHE_MODES, &change->agentCacheMode) ||
       !ReadJsonChoice(agent, "compressionMode", COMPRESSION_MODES, &change->agentCompressionMode) ||
       !ReadCertificateMappingMembers(agent, node.m_agent.certificateMappingMethod, node.m_agent.certificateMappingData, change) ||
       !ReadJsonChoice(agent, "tlsMode", TLS_MODES, &change->agentTlsMode) || !ReadFingerprintMember(agent, change) ||
       !ReadJsonFlag(agent, "forceEncryption", NF_FORCE_ENCRYPTION, &change->flagValues, &change->flagMask) ||
       !ReadJsonFlag(agent, "tunnelOnly", NF_AGENT_OVER_TUNNEL_ONLY, &change->flagValues, &change->flagMask))
      return RCC_INVALID_ARGUMENT;
   return RCC_SUCCESS;
}
