// What one client request (a modification message or a JSON document) asks
// of a node, read and checked whole before any of it is applied: a refused
// request leaves the node as it was. An empty member leaves its field alone.
#pragma once

#include "ovcore-classes-physical-placement.h"
#include "ovcore-nodes-snmp-agent.h"

#include <ovinetaddr.h>
#include <ovsnmp-security.h>
#include <ovstring.h>
#include <ovuuid.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

typedef struct json_t json_t;

// Credentials of an SNMP security context; each present one replaces the
// context's own.
struct SnmpCredentialsChange
{
   std::optional<std::string> authName;
   std::optional<std::string> authPassword;
   std::optional<std::string> privPassword;
   std::optional<SNMP_AuthMethod> authMethod;
   std::optional<SNMP_EncryptionMethod> privMethod;

   bool isEmpty() const { return !authName && !authPassword && !privPassword && !authMethod && !privMethod; }
};

struct TrapCredentialsChange
{
   bool remove = false;
   // A message replaces the whole context; JSON changes the node's one (a
   // new version 2c community context when it has none).
   bool replace = false;
   std::optional<SNMP_Version> version;
   SnmpCredentialsChange credentials;
};

struct NodeChange
{
   std::optional<InetAddress> primaryAddress;
   std::optional<String> primaryName; // only when it differs from the current one
   std::optional<uint32_t> pollerNode;
   std::optional<uint64_t> expectedCapabilities;
   std::optional<uint16_t> agentPort;
   std::optional<int16_t> agentCacheMode;
   std::optional<String> sharedSecret;
   std::optional<int16_t> agentTlsMode;
   // An inner empty value unpins.
   std::optional<std::optional<std::array<uint8_t, 32>>> agentCertFingerprint;
   std::optional<SNMP_Version> snmpVersion; // raised to the node's minimum by the checks
   std::optional<uint16_t> snmpPort;
   SnmpCredentialsChange snmpCredentials;
   std::optional<std::string> snmpContextName;
   std::optional<TrapCredentialsChange> trapCredentials;
   std::optional<std::vector<AdditionalSnmpAgent>> additionalSnmpAgents;
   std::optional<uint16_t> eipPort;
   std::optional<InetAddress> eipAddress;
   std::optional<uint32_t> agentProxy;
   std::optional<uint32_t> snmpProxy;
   std::optional<uint32_t> icmpProxy;
   std::optional<uint32_t> eipProxy;
   std::optional<uint32_t> mqttProxy;
   std::optional<uint32_t> modbusProxy;
   std::optional<uint16_t> modbusTcpPort;
   std::optional<uint16_t> modbusUnitId;
   std::optional<int32_t> requiredPollCount;
   std::optional<uint16_t> useIfXTable;
   std::optional<uint32_t> physicalContainer;
   std::optional<uuid> rackImageFront;
   std::optional<uuid> rackImageRear;
   std::optional<int16_t> rackPosition;
   std::optional<int16_t> rackHeight;
   std::optional<int32_t> rackOrientation;
   // An inner empty value removes the chassis placement text.
   std::optional<std::optional<std::string>> chassisPlacement;
   std::optional<uint32_t> sshProxy;
   std::optional<String> sshLogin;
   std::optional<String> sshPassword;
   std::optional<uint32_t> sshKeyId;
   std::optional<uint16_t> sshPort;
   std::optional<uint32_t> netconfProxy;
   std::optional<uint16_t> netconfPort;
   std::optional<uint32_t> vncProxy;
   std::optional<String> vncPassword;
   std::optional<uint16_t> vncPort;
   std::optional<int16_t> agentCompressionMode;
   std::optional<int> icmpStatisticsMode;
   std::optional<InetAddressList> icmpTargets;
   std::optional<int> certificateMappingMethod;
   std::optional<String> certificateMappingData; // empty: none
   std::optional<std::string> syslogCodepage;
   std::optional<std::string> snmpCodepage;
   // Node flags changed in one step: the bits of flagMask take flagValues.
   uint32_t flagValues = 0;
   uint32_t flagMask = 0;
   // The web API's rack placement: the members it names and the values
   // accepted for them.
   json_t *placementRequest = nullptr;
   PhysicalPlacement acceptedPlacement;
   bool queueContainerBinding = false;

   // The request names SNMP credentials, so the next trap authentication
   // failure is reported at once.
   bool touchesSnmpCredentials() const { return snmpVersion || !snmpCredentials.isEmpty() || trapCredentials || additionalSnmpAgents; }
};

// 64 hexadecimal digits; false for any other text.
bool ParseCertificateFingerprint(const char *text, std::array<uint8_t, 32> *fingerprint);
// RCC_INVALID_ARGUMENT when two names are equal without regard to case.
uint32_t CheckAdditionalSnmpAgentNames(const std::vector<AdditionalSnmpAgent> &agents);
