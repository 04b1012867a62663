// The node's JSON form for the web interface and exports, its property
// groups "polling" and "agent", and its rack and chassis placement. The
// names and their order are what the web interface reads.
#include "ovcore-classes-physical-placement.h"
#include "ovcore-nodes-json.h"
#include "node-polling-flag-names.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-usable-address.h"
#include "node-client-view-internal.h"

#include <ovjson.h>
#include <ovsrvndd.h>
#include <ovsrv-vlan.h>
#include <ovtext.h>

namespace
{
// The word type is a parameter because capabilities take 64 bits and states 32, while one
// conversion function serves both.
template <typename Word> struct NamedBit
{
   const char *name;
   Word bit;
};

// Each name here appears in the JSON whether its bit is set or not. A bit without an entry shows
// up only in the number "capabilityFlags", so a new capability needs a line here to be seen by
// name.
const NamedBit<uint64_t> s_capabilityNames[] = {
    {"isSnmp", NC_IS_SNMP},
    {"isNativeAgent", NC_IS_NATIVE_AGENT},
    {"isBridge", NC_IS_BRIDGE},
    {"isRouter", NC_IS_ROUTER},
    {"isLocalMgmt", NC_IS_LOCAL_MGMT},
    {"isPrinter", NC_IS_PRINTER},
    {"isOspf", NC_IS_OSPF},
    {"isSsh", NC_IS_SSH},
    {"isNetconf", NC_IS_NETCONF},
    {"isCdp", NC_IS_CDP},
    {"isNdp", NC_IS_NDP},
    {"isLldp", NC_IS_LLDP},
    {"isVrrp", NC_IS_VRRP},
    {"hasVlans", NC_HAS_VLANS},
    {"is8021x", NC_IS_8021X},
    {"isStp", NC_IS_STP},
    {"hasEntityMib", NC_HAS_ENTITY_MIB},
    {"hasIfxTable", NC_HAS_IFXTABLE},
    {"hasAgentIfxCounters", NC_HAS_AGENT_IFXCOUNTERS},
    {"hasWinPdh", NC_HAS_WINPDH},
    {"isWifiController", NC_IS_WIFI_CONTROLLER},
    {"isSmclp", NC_IS_SMCLP},
    {"isNewPolicyTypes", NC_IS_NEW_POLICY_TYPES},
    {"hasUserAgent", NC_HAS_USER_AGENT},
    {"isEthernetIp", NC_IS_ETHERNET_IP},
    {"isModbusTcp", NC_IS_MODBUS_TCP},
    {"isProfinet", NC_IS_PROFINET},
    {"hasFileManager", NC_HAS_FILE_MANAGER},
    {"lldpV2Mib", NC_LLDP_V2_MIB},
    {"emulatedEntityMib", NC_EMULATED_ENTITY_MIB},
    {"deviceView", NC_DEVICE_VIEW},
    {"isWifiAp", NC_IS_WIFI_AP},
    {"isVnc", NC_IS_VNC},
    {"isLocalVnc", NC_IS_LOCAL_VNC},
    {"registeredForBackup", NC_REGISTERED_FOR_BACKUP},
    {"hasServiceManager", NC_HAS_SERVICE_MANAGER},
    {"sshInteractiveChannel", NC_SSH_INTERACTIVE_CHANNEL},
    {"sshCommandChannel", NC_SSH_COMMAND_CHANNEL},
    {"hasAgentLldp", NC_HAS_AGENT_LLDP},
};

// The DCSF_ and NSF_ constants are bits of the same state word, so one table can name them both.
const NamedBit<uint32_t> s_stateNames[] = {
    {"unreachable", DCSF_UNREACHABLE},
    {"networkPathProblem", DCSF_NETWORK_PATH_PROBLEM},
    {"agentUnreachable", NSF_AGENT_UNREACHABLE},
    {"snmpUnreachable", NSF_SNMP_UNREACHABLE},
    {"ethernetIpUnreachable", NSF_ETHERNET_IP_UNREACHABLE},
    {"cacheModeNotSupported", NSF_CACHE_MODE_NOT_SUPPORTED},
    {"snmpTrapFlood", NSF_SNMP_TRAP_FLOOD},
    {"icmpUnreachable", NSF_ICMP_UNREACHABLE},
    {"sshUnreachable", NSF_SSH_UNREACHABLE},
    {"netconfUnreachable", NSF_NETCONF_UNREACHABLE},
    {"modbusUnreachable", NSF_MODBUS_UNREACHABLE},
    {"agentRestartPending", NSF_AGENT_RESTART_PENDING},
};

// The numeric node type is the index, so the order must follow the type values and there must be
// an entry for each value below NODE_TYPE_COUNT. Entry 0 also serves for types out of range.
const char *const s_nodeTypeNames[] = {"Unknown", "Physical", "Virtual", "Controller", "Container"};

// Taking the table by reference lets the compiler deduce its length. The entry type needs just the
// members name and bit, which is how the polling flag table from another header can be used as
// well. For a word of 0x5 and entries for 0x1 and 0x2, the result holds true for the first and an
// explicit false for the second.
template <typename Word, typename Name, size_t N> json_t *NamedBitsToJson(Word word, const Name (&names)[N])
{
   json_t *json = json_object();
   for (const Name &entry : names)
      json_object_set_new(json, entry.name, json_boolean((word & entry.bit) != 0));
   return json;
}

// Null without a list, an array (maybe empty) with one.
json_t *VlansToJson(const VlanList *vlans)
{
   if (vlans == nullptr)
      return json_null();
   json_t *array = json_array();
   for (int i = 0; i < vlans->size(); i++)
      json_array_append_new(array, vlans->get(i)->toJson());
   return array;
}

// Used where a reader should see that nothing is known: an empty text becomes null, not "".
json_t *TextOrNull(const String &text)
{
   return text.isEmpty() ? json_null() : json_string_w(text.cstr());
}

json_t *UuidText(const uuid &value)
{
   return json_string_w(value.toString().cstr());
}

// Zero stands for "no such time" and must not be formatted, or it would read as a moment in 1970.
json_t *TimestampOrNull(time_t timestamp)
{
   return (timestamp != 0) ? json_string(FormatISO8601Timestamp(timestamp).c_str()) : json_null();
}

// Just 1 and 2 have names of their own; 0 and unexpected values all read as "default".
const char *CacheModeName(int16_t mode)
{
   return (mode == 1) ? "on" : (mode == 2) ? "off" : "default";
}

const char *CompressionModeName(int16_t mode)
{
   return (mode == 1) ? "enabled" : (mode == 2) ? "disabled" : "default";
}

// Unknown methods read as the mapping by common name, the default.
const char *CertificateMappingName(int method)
{
   static const char *const names[] = {"subject", "publicKey", "commonName", "templateId"};
   // The range test guards the array index: 0 gives "subject", while -1 or 4 gives "commonName"
   // without touching the array.
   return ((method >= 0) && (method <= 3)) ? names[method] : "commonName";
}

// Unlike the cache and compression modes, 0 is a real setting here, "disabled". The fallback for 1
// and for unexpected values is "allowed".
const char *TlsModeName(int16_t mode)
{
   return (mode == 0) ? "disabled" : (mode == 2) ? "required" : "allowed";
}

// An address that is invalid, not usable as unicast or link-local is reported as null, so a client
// needs one test to find out whether there is an address to show.
json_t *EtherNetIPAddressToJson(const InetAddress &address)
{
   if (!address.isValid() || !IsUsableUnicastAddress(address) || address.isLinkLocal())
      return json_null();
   return address.toJson();
}
} // namespace

// The caller holds the node's mutex throughout, since many members are read without further
// locking. The json object takes over the reference of each value passed to json_object_set_new,
// so nothing is released here.
void NodeClientView::addIdentityToJsonLocked(const Node &node, json_t *json)
{
   json_object_set_new(json, "ipAddress", node.m_primaryIpAddress.toJson());
   json_object_set_new(json, "primaryName", json_string_w(node.m_primaryHostName.cstr()));
   json_object_set_new(json, "tunnelId", UuidText(node.m_agent.tunnelId));
   json_object_set_new(json, "capabilities", NamedBitsToJson(node.m_capabilities, s_capabilityNames));
   json_t *state = NamedBitsToJson(node.m_state, s_stateNames);
   // Decommissioning is not a bit of the state word. It is derived from a non-zero time and placed
   // beside the named bits.
   json_object_set_new(state, "decommissioned", json_boolean(node.m_decommissionTime != 0));
   json_object_set_new(json, "state", state);
   // The raw words accompany the named forms, so bits without a name in the tables still reach the
   // client.
   json_object_set_new(json, "capabilityFlags", json_integer(static_cast<json_int_t>(node.m_capabilities)));
   json_object_set_new(json, "stateFlags", json_integer(node.m_state));
   // The comparison comes before the array access, so a type at or beyond NODE_TYPE_COUNT reads as
   // "Unknown" instead of indexing past the names.
   json_object_set_new(
       json, "type",
       json_string((node.m_system.nodeType < NODE_TYPE_COUNT) ? s_nodeTypeNames[node.m_system.nodeType] : s_nodeTypeNames[0]));
   json_object_set_new(json, "subType", json_string_w(node.m_system.nodeSubType.cstr()));
   // Reported for clients that read it; the node never leaves the initial state.
   json_object_set_new(json, "pendingState", json_integer(-1));
   // The poll counters share one array by access method: index 1 is SNMP and index 0 the agent.
   // Swapping them would still compile and exchange the two numbers.
   json_object_set_new(json, "pollCountSNMP", json_integer(node.m_pollState.accessPollCounts[1]));
   json_object_set_new(json, "pollCountAgent", json_integer(node.m_pollState.accessPollCounts[0]));
   json_object_set_new(json, "zoneUIN", json_integer(node.m_zoneUIN));
   json_object_set_new(json, "agentVersion", json_string_w(node.m_agentState.version.cstr()));
   json_object_set_new(json, "platformName", json_string_w(node.m_agentState.platformName.cstr()));
   json_object_set_new(json, "agentPlatformName", json_string_w(node.m_agentState.agentPlatformName.cstr()));
   // An invalid object identifier becomes null, so it can't be mistaken for an identifier with
   // empty text.
   json_object_set_new(json, "snmpObjectId",
                       node.m_snmp.objectId.isValid() ? json_string_w(node.m_snmp.objectId.toString().cstr()) : json_null());
   json_object_set_new(json, "sysDescription", TextOrNull(node.m_system.sysDescription));
   json_object_set_new(json, "sysName", TextOrNull(node.m_sysName));
   json_object_set_new(json, "sysLocation", TextOrNull(node.m_system.sysLocation));
   json_object_set_new(json, "sysContact", TextOrNull(node.m_system.sysContact));
   json_object_set_new(json, "lldpNodeId", TextOrNull(node.m_lldpNodeId));
   // A node need not have a driver; it then reports an empty name, not null as the texts above do.
   json_object_set_new(json, "driverName", json_string_w((node.m_device.driver != nullptr) ? node.m_device.driver->getName() : L""));
   json_object_set_new(json, "downSince", TimestampOrNull(node.m_pollState.downSince));
   json_object_set_new(json, "bootTime", TimestampOrNull(node.m_pollState.bootTime));
   json_object_set_new(json, "icmpProxyNodeId", json_integer(node.m_proxies[ProxyKind::ICMP]));
   json_t *lastEvents = json_array();
   for (uint32_t eventId : node.m_pollState.lastEvents)
      json_array_append_new(lastEvents, json_integer(eventId));
   json_object_set_new(json, "lastEvents", lastEvents);
   MacAddress bridgeAddress(node.m_bridgeBaseAddress, node.m_bridgeBaseAddressLength);
   json_object_set_new(json, "baseBridgeAddress", json_string_w(bridgeAddress.toString().cstr()));
}

// The chassis placement is borrowed and may be null. The caller keeps its own reference and must
// still hand it on or release it afterwards.
void NodeClientView::addPlacementToJsonLocked(const Node &node, json_t *json, json_t *chassisPlacement)
{
   // The rack data appears twice, as flat members of the node here and grouped under
   // "physicalPlacement" below. A change to one form usually needs the same change in the other.
   json_object_set_new(json, "rackHeight", json_integer(node.m_placement.rackHeight));
   json_object_set_new(json, "rackPosition", json_integer(node.m_placement.rackPosition));
   json_object_set_new(json, "rackOrientation", json_integer(node.m_placement.rackOrientation));
   json_object_set_new(json, "physicalContainerId", json_integer(node.m_placement.physicalContainer));
   json_object_set_new(json, "rackImageFront", UuidText(node.m_placement.rackImageFront));
   json_object_set_new(json, "rackImageRear", UuidText(node.m_placement.rackImageRear));
   PhysicalPlacement placement;
   placement.containerId = node.m_placement.physicalContainer;
   placement.position = node.m_placement.rackPosition;
   placement.height = node.m_placement.rackHeight;
   placement.orientation = node.m_placement.rackOrientation;
   placement.imageFront = node.m_placement.rackImageFront;
   placement.imageRear = node.m_placement.rackImageRear;
   json_t *physicalPlacement = PhysicalPlacementToJson(placement);
   // json_object_set adds a reference where json_object_set_new would take the caller's.
   // Node::toJson later gives its own reference of the same object to "chassisPlacementConfig", so
   // taking it here would leave that member with a reference nobody owns. The shared json_null
   // needs no release.
   json_object_set(physicalPlacement, "chassisPlacement", (chassisPlacement != nullptr) ? chassisPlacement : json_null());
   json_object_set_new(json, "physicalPlacement", physicalPlacement);
}

// No stored text gives "", a stored text without content null.
static json_t *SecretText(const String &text)
{
   // An empty text stays a string here, whereas TextOrNull would make it null.
   return json_string_w(text.cstr());
}

void NodeClientView::addAccessToJsonLocked(const Node &node, json_t *json, bool includeSecrets)
{
   json_object_set_new(json, "syslogMessageCount", json_integer(node.m_received.syslogMessageCount));
   json_object_set_new(json, "snmpTrapCount", json_integer(node.m_received.snmpTrapCount));
   // Without permission for secrets the members are left out altogether, not blanked, so a reader
   // can tell "not shown" from "empty". The login and the key id are withheld along with the
   // password, while ports and proxies are always written.
   if (includeSecrets)
   {
      json_object_set_new(json, "sshLogin", SecretText(node.m_remoteAccess.sshLogin));
      json_object_set_new(json, "sshPassword", SecretText(node.m_remoteAccess.sshPassword));
      json_object_set_new(json, "sshKeyId", json_integer(node.m_remoteAccess.sshKeyId));
   }
   json_object_set_new(json, "sshPort", json_integer(node.m_remoteAccess.sshPort));
   json_object_set_new(json, "sshProxy", json_integer(node.m_proxies[ProxyKind::SSH]));
   json_object_set_new(json, "netconfPort", json_integer(node.m_remoteAccess.netconfPort));
   json_object_set_new(json, "netconfProxy", json_integer(node.m_proxies[ProxyKind::NETCONF]));
   json_object_set_new(json, "portNumberingScheme", json_integer(node.m_placement.portNumberingScheme));
   json_object_set_new(json, "portRowCount", json_integer(node.m_placement.portRowCount));
   json_object_set_new(json, "icmpStatCollectionMode", json_integer(node.m_icmp.polling));
   json_object_set_new(json, "icmpTargets", node.m_icmp.targets.toJson());
   json_object_set_new(json, "eipPort", json_integer(node.m_industrial.eipPort));
   json_object_set_new(json, "eipAddress", EtherNetIPAddressToJson(node.m_industrial.eipAddress));
   json_object_set_new(json, "eipProxy", json_integer(node.m_proxies[ProxyKind::ETHERNET_IP]));
   json_object_set_new(json, "cipDeviceType", json_integer(node.m_industrial.cip.deviceType));
   json_object_set_new(json, "cipVendorCode", json_integer(node.m_industrial.cip.vendorCode));
   json_object_set_new(json, "cipStatus", json_integer(node.m_industrial.cip.status));
   json_object_set_new(json, "cipState", json_integer(node.m_industrial.cip.state));
   json_object_set_new(json, "syslogCodepage", json_string(node.m_received.syslogCodepage));
   json_object_set_new(json, "modbusUnitId", json_integer(node.m_industrial.modbusUnitId));
   json_object_set_new(json, "modbusTCPPort", json_integer(node.m_industrial.modbusTcpPort));
   json_object_set_new(json, "modbusProxyNodeId", json_integer(node.m_proxies[ProxyKind::MODBUS]));
   if (includeSecrets)
      json_object_set_new(json, "vncPassword", SecretText(node.m_remoteAccess.vncPassword));
   json_object_set_new(json, "vncPort", json_integer(node.m_remoteAccess.vncPort));
   json_object_set_new(json, "vncProxy", json_integer(node.m_proxies[ProxyKind::VNC]));
   json_t *radios = json_array();
   // The null test sits in the loop condition, so a node without a radio list gives an empty
   // array. VLANs differ: a missing list there gives null.
   for (int i = 0; (node.m_inventory.radioInterfaces != nullptr) && (i < node.m_inventory.radioInterfaces->size()); i++)
      json_array_append_new(radios, node.m_inventory.radioInterfaces->get(i)->toJson());
   json_object_set_new(json, "radioInterfaces", radios);
}

// The base class writes its members first and the node adds its own to the same object, so a node
// member with the same name replaces the inherited one. The returned object belongs to the caller.
json_t *Node::toJson(uint32_t flags)
{
   bool includeSecrets = (flags & NODE_JSON_SECRETS) != 0;
   json_t *json = DataCollectionTarget::toJson(flags);
   json_t *chassisPlacement;
   {
      // One lock spans these steps, so identity, placement and access settings describe the same
      // moment. The block must end before the property groups below, because pollingConfigToJson
      // and agentConfigToJson lock the same mutex themselves. Each group is therefore consistent
      // in itself but may be slightly newer than this part.
      LockGuard guard(m_mutex);
      chassisPlacement = NodeClientView::chassisPlacementToJsonLocked(*this);
      NodeClientView::addIdentityToJsonLocked(*this, json);
      NodeClientView::addPlacementToJsonLocked(*this, json, chassisPlacement);
      NodeClientView::addAccessToJsonLocked(*this, json, includeSecrets);
   }
   json_object_set_new(json, "polling", pollingConfigToJson());
   json_object_set_new(json, "snmp", snmpConfigToJson(includeSecrets));
   json_object_set_new(json, "agent", agentConfigToJson(includeSecrets));
   // This passes on the reference obtained under the lock. Without a placement the member is
   // missing, while "physicalPlacement" still carries an explicit null for it.
   if (chassisPlacement != nullptr)
      json_object_set_new(json, "chassisPlacementConfig", chassisPlacement);
   // The temporary returned by getVlans lives until the end of this statement, so the list stays
   // valid while it is converted.
   json_object_set_new(json, "vlans", VlansToJson(getVlans().get()));
   return json;
}

// Takes the node's mutex itself, so call it without holding the lock.
json_t *Node::pollingConfigToJson() const
{
   LockGuard guard(m_mutex);
   json_t *json = json_object();
   json_object_set_new(json, "pollerNode", json_integer(m_pollerNode));
   json_object_set_new(json, "requiredPollCount", json_integer(m_requiredPollCount));
   json_object_set_new(json, "expectedCapabilities", json_integer(static_cast<json_int_t>(m_expectedCapabilities)));
   json_object_set_new(json, "useIfXTable", json_integer(m_snmp.useIfXTable));
   // The table is the same one readJsonPolling goes through, and booleans are what it expects, so
   // an exported "flags" object can be sent back as a change. An entry added to the table works in
   // both directions.
   json_object_set_new(json, "flags", NamedBitsToJson(m_flags, g_nodePollingFlagNames));
   return json;
}

json_t *Node::agentConfigToJson(bool includeSecrets) const
{
   LockGuard guard(m_mutex);
   json_t *json = json_object();
   json_object_set_new(json, "port", json_integer(m_agent.port));
   json_object_set_new(json, "proxy", json_integer(m_proxies[ProxyKind::AGENT]));
   json_object_set_new(json, "cacheMode", json_string(CacheModeName(m_agent.cacheMode)));
   json_object_set_new(json, "compressionMode", json_string(CompressionModeName(m_agent.compressionMode)));
   // These two agent settings are bits of the node's general flag word, not fields of the agent
   // data as their neighbours are.
   json_object_set_new(json, "forceEncryption", json_boolean((m_flags & NF_FORCE_ENCRYPTION) != 0));
   json_object_set_new(json, "tunnelOnly", json_boolean((m_flags & NF_AGENT_OVER_TUNNEL_ONLY) != 0));
   json_object_set_new(json, "certificateMappingMethod", json_string(CertificateMappingName(m_agent.certificateMappingMethod)));
   json_object_set_new(json, "certificateMappingData", TextOrNull(m_agent.certificateMappingData));
   json_object_set_new(json, "tlsMode", json_string(TlsModeName(m_agent.tlsMode)));
   // Each byte takes two hex digits and the text one terminator, so a 32-byte fingerprint would
   // need 65 characters. The empty initial value is what gets reported when no valid fingerprint
   // is stored.
   char fingerprint[sizeof(m_agent.certificateFingerprint) * 2 + 1] = "";
   if (m_agent.certificateFingerprintValid)
      BinToStrA(m_agent.certificateFingerprint, sizeof(m_agent.certificateFingerprint), fingerprint);
   // json_string copies the text, so the local buffer may go out of scope.
   json_object_set_new(json, "certificateFingerprint", json_string(fingerprint));
   if (includeSecrets)
      json_object_set_new(json, "sharedSecret", json_string_w(m_agent.secret.cstr()));
   return json;
}

// Adds the rack members to an object the caller owns, replacing any of the same names, and returns
// the position as a plain number.
uint32_t Node::getRackPlacement(json_t *placement) const
{
   LockGuard guard(m_mutex);
   json_object_set_new(placement, "rackPosition", json_integer(m_placement.rackPosition));
   json_object_set_new(placement, "rackHeight", json_integer(m_placement.rackHeight));
   json_object_set_new(placement, "rackOrientation", json_integer(m_placement.rackOrientation));
   json_object_set_new(placement, "rackImageFront", UuidText(m_placement.rackImageFront));
   json_object_set_new(placement, "rackImageRear", UuidText(m_placement.rackImageRear));
   // A position of zero or below is returned as 0. Without the test, -1 would convert to
   // 4294967295 and look like a very high slot, though the JSON member keeps the stored value.
   return (m_placement.rackPosition > 0) ? static_cast<uint32_t>(m_placement.rackPosition) : 0;
}
