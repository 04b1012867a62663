// The node's own rows: the nodes row and the order in which a save, a load
// and a delete walk the companion tables.
#include "node-row.h"
#include "ovcore-kernel-ndd.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-load-slots.h"
#include "ovcore-objects-usable-address.h"
#include "node-persistence-internal.h"

#include <ovdb.h>
#include <ovlog.h>
#include <ovtext.h>

#include <algorithm>
#include <cstring>

// This list gives the order for four places that must agree: the SELECT text, the merge in
// saveToDatabase, the calls in bindNodeColumns and the reads in readNodeRow. A new column needs
// its bind and its read at the same position, or every later value lands in the wrong column.
// Three runs must also stay adjacent, because the credential readers walk them in sequence: the
// usm_ columns, the two engine identifiers and the five trap_ columns. The closing nullptr ends
// the loop that builds the query.
static const wchar_t *const s_nodeColumns[] = {L"primary_ip",
                                               L"primary_name",
                                               L"snmp_port",
                                               L"capabilities",
                                               L"snmp_version",
                                               L"community",
                                               L"agent_port",
                                               L"secret",
                                               L"snmp_oid",
                                               L"uname",
                                               L"agent_version",
                                               L"platform_name",
                                               L"poller_node_id",
                                               L"zone_guid",
                                               L"proxy_node",
                                               L"snmp_proxy",
                                               L"icmp_proxy",
                                               L"required_polls",
                                               L"use_ifxtable",
                                               L"usm_auth_password",
                                               L"usm_priv_password",
                                               L"usm_methods",
                                               L"snmp_sys_name",
                                               L"bridge_base_addr",
                                               L"down_since",
                                               L"driver_name",
                                               L"rack_image_front",
                                               L"rack_position",
                                               L"rack_height",
                                               L"physical_container_id",
                                               L"boot_time",
                                               L"agent_cache_mode",
                                               L"snmp_sys_contact",
                                               L"snmp_sys_location",
                                               L"last_agent_comm_time",
                                               L"syslog_msg_count",
                                               L"snmp_trap_count",
                                               L"node_type",
                                               L"node_subtype",
                                               L"ssh_login",
                                               L"ssh_password",
                                               L"ssh_key_id",
                                               L"ssh_port",
                                               L"ssh_proxy",
                                               L"port_rows",
                                               L"port_numbering_scheme",
                                               L"agent_comp_mode",
                                               L"tunnel_id",
                                               L"lldp_id",
                                               L"fail_time_snmp",
                                               L"fail_time_agent",
                                               L"fail_time_ssh",
                                               L"rack_orientation",
                                               L"rack_image_rear",
                                               L"agent_id",
                                               L"agent_cert_subject",
                                               L"hypervisor_type",
                                               L"hypervisor_info",
                                               L"icmp_poll_mode",
                                               L"chassis_placement_config",
                                               L"vendor",
                                               L"product_code",
                                               L"product_name",
                                               L"product_version",
                                               L"serial_number",
                                               L"cip_device_type",
                                               L"cip_status",
                                               L"cip_state",
                                               L"eip_proxy",
                                               L"eip_port",
                                               L"hardware_id",
                                               L"cip_vendor_code",
                                               L"agent_cert_mapping_method",
                                               L"agent_cert_mapping_data",
                                               L"snmp_engine_id",
                                               L"snmp_context_engine_id",
                                               L"syslog_codepage",
                                               L"snmp_codepage",
                                               L"ospf_router_id",
                                               L"mqtt_proxy",
                                               L"modbus_proxy",
                                               L"modbus_tcp_port",
                                               L"modbus_unit_id",
                                               L"vnc_password",
                                               L"vnc_port",
                                               L"vnc_proxy",
                                               L"path_check_reason",
                                               L"path_check_node_id",
                                               L"path_check_iface_id",
                                               L"expected_capabilities",
                                               L"last_events",
                                               L"decommission_time",
                                               L"trap_snmp_version",
                                               L"trap_community",
                                               L"trap_usm_auth_password",
                                               L"trap_usm_priv_password",
                                               L"trap_usm_methods",
                                               L"eip_address",
                                               L"agent_platform_name",
                                               L"stp_bridge_id",
                                               L"netconf_proxy",
                                               L"netconf_port",
                                               L"fail_time_netconf",
                                               L"agent_tls_mode",
                                               L"agent_cert_fingerprint",
                                               nullptr};

// The column's place in the row that SelectNodeRowQuery reads.
static int ColumnIndex(const wchar_t *column)
{
   // The walk ends only on a match, so the name must be spelled exactly as in s_nodeColumns. For
   // example, "community" gives 5 and "usm_auth_password" gives 19.
   int index = 0;
   while (wcscmp(s_nodeColumns[index], column) != 0)
      index++;
   return index;
}

static const String &SelectNodeRowQuery()
{
   // The text is built on the first call and kept for the life of the process; C++ runs the
   // initialiser of a local static once even when several threads arrive together. Since it comes
   // from s_nodeColumns, a field's position in the result equals its index in that list.
   static const String query = []
   {
      StringBuffer text(L"SELECT ");
      for (const wchar_t *const *column = s_nodeColumns; *column != nullptr; column++)
      {
         // A comma goes before each name but the first, giving "SELECT primary_ip,primary_name,...
         // FROM nodes WHERE id=?".
         if (column != s_nodeColumns)
            text.append(L",");
         text.append(*column);
      }
      text.append(L" FROM nodes WHERE id=?");
      return String(text);
   }();
   return query;
}

// The context's texts are UTF-8.
static std::string UTF8(const String &text)
{
   // The converted buffer belongs to the caller, so it is copied into the string and then released
   // with MemFree.
   char *bytes = text.getUTF8String();
   std::string result(bytes);
   MemFree(bytes);
   return result;
}

// Packs both methods into the one usm_methods or trap_usm_methods number: authentication in the
// low byte, privacy in the next. Authentication 2 with privacy 1 gives 2 | (1 << 8) = 258, which
// the readers split back into 258 & 0xFF = 2 and 258 >> 8 = 1. The authentication value has to fit
// in 8 bits, or it would run into the privacy bits.
static uint32_t UsmMethods(const SNMP_SecurityContext &context)
{
   return static_cast<uint32_t>(context.getAuthMethod()) | (static_cast<uint32_t>(context.getPrivMethod()) << 8);
}

// Writes eight codes whether or not they are zero, so each keeps its position: 5 and 7 followed by
// zeros become "5;7;0;0;0;0;0;0". The array must hold at least eight entries.
static String LastEventsText(const uint32_t *codes)
{
   StringBuffer text;
   for (int i = 0; i < 8; i++)
   {
      if (i > 0)
         text.append(L";");
      text.append(static_cast<uint64_t>(codes[i]));
   }
   return String(text);
}

// Reverses LastEventsText but accepts shorter text: "5;7" sets the first two entries and leaves
// the other six as they were, and an empty text changes nothing. Entries past the eighth are
// ignored.
static void ParseLastEvents(const String &text, uint32_t *codes)
{
   const wchar_t *part = text.cstr();
   for (int i = 0; i < 8 && *part != 0; i++)
   {
      // The conversion stops at the semicolon by itself. An empty field counts as 0 and still
      // takes its place, so "5;;7" gives 5, 0, 7.
      codes[i] = static_cast<uint32_t>(wcstoul(part, nullptr, 10));
      const wchar_t *separator = wcschr(part, L';');
      if (separator == nullptr)
         break;
      part = separator + 1;
   }
}

// Zero means that there is no router identifier and is stored as an empty text instead of an
// address. On load, a text that does not yield an IPv4 address becomes 0 again.
static String OspfIdText(uint32_t value)
{
   return (value != 0) ? InetAddress(value).toString() : String();
}

// Limits a mode stored as decimal text to the values the code knows. With the range 1 to 2 and
// fallback 0, "2" stays 2 and "7" becomes 0. Text without leading digits counts as 0 before the
// range is checked.
static int16_t ModeInRange(const String &text, int16_t low, int16_t high, int16_t otherwise)
{
   int16_t mode = static_cast<int16_t>(wcstol(text.cstr(), nullptr, 10));
   return (mode >= low && mode <= high) ? mode : otherwise;
}

// Under m_mutex (mergeClassRow holds it).
bool NodePersistence::bindNodeColumns(const Node &node, db_statement_t *statement)
{
   String community, secret, authPassword, privPassword, sshPassword, vncPassword, trapCommunity, trapAuth, trapPriv;
   // The chain stops at the first secret that fails, and the ones after it stay empty: if the
   // privacy password fails, the SSH, VNC and trap secrets are not even tried. A node without trap
   // credentials skips the last group and is not a failure.
   bool encrypted =
       encryptSecret(node, node.m_snmp.security.getCommunity(), &community) && encryptSecret(node, node.m_agent.secret.cstr(), &secret) &&
       encryptSecret(node, node.m_snmp.security.getAuthPassword(), &authPassword) &&
       encryptSecret(node, node.m_snmp.security.getPrivPassword(), &privPassword) &&
       encryptSecret(node, node.m_remoteAccess.sshPassword.cstr(), &sshPassword) &&
       encryptSecret(node, node.m_remoteAccess.vncPassword.cstr(), &vncPassword) &&
       ((node.m_snmp.trapSecurity == nullptr) || (encryptSecret(node, node.m_snmp.trapSecurity->getCommunity(), &trapCommunity) &&
                                                  encryptSecret(node, node.m_snmp.trapSecurity->getAuthPassword(), &trapAuth) &&
                                                  encryptSecret(node, node.m_snmp.trapSecurity->getPrivPassword(), &trapPriv)));
   // This is a reference into the node's own security context, so it holds only while nobody
   // replaces that context; the mutex held by the caller ensures that.
   const SNMP_Engine &engine = node.m_snmp.security.getAuthoritativeEngine();
   // From here on each column takes exactly one call, in the order of s_nodeColumns. The calls
   // carry no column names, so a missing or extra one shifts everything after it without an error
   // at this point.
   NodeRowBinder row(statement);
   row.address(node.m_primaryIpAddress);
   row.text(node.m_primaryHostName);
   row.integer(node.m_snmp.port);
   row.integer(node.m_capabilities);
   row.integer(static_cast<int32_t>(node.m_snmp.version));
   row.text(community);
   row.integer(node.m_agent.port);
   row.text(secret);
   row.text(node.m_snmp.objectId.toString());
   row.textOrNull(node.m_system.sysDescription);
   row.text(node.m_agentState.version);
   row.text(node.m_agentState.platformName);
   row.integer(node.m_pollerNode);
   row.integer(node.m_zoneUIN);
   row.integer(node.m_proxies[ProxyKind::AGENT]);
   row.integer(node.m_proxies[ProxyKind::SNMP]);
   row.integer(node.m_proxies[ProxyKind::ICMP]);
   row.integer(node.m_requiredPollCount);
   row.integer(static_cast<uint32_t>(node.m_snmp.useIfXTable));
   row.text(authPassword);
   row.text(privPassword);
   row.integer(UsmMethods(node.m_snmp.security));
   // The cut applies only to the stored text. The node in memory keeps the full name, so a name of
   // more than 127 characters comes back shorter after a reload. The other left() calls in this
   // method work the same way.
   row.textOrNull(node.m_sysName.left(127));
   row.bytes(node.m_bridgeBaseAddress, node.m_bridgeBaseAddressLength);
   row.time(node.m_pollState.downSince);
   // The driver is stored by name and looked up again on load; a node without a driver stores an
   // empty name, for which the load skips the lookup.
   row.text(String((node.m_device.driver != nullptr) ? node.m_device.driver->getName() : L""));
   row.guid(node.m_placement.rackImageFront);
   row.integer(static_cast<int32_t>(node.m_placement.rackPosition));
   row.integer(static_cast<int32_t>(node.m_placement.rackHeight));
   row.integer(node.m_placement.physicalContainer);
   row.time(node.m_pollState.bootTime);
   // Written as decimal text because readNodeRow takes this column as text and converts it with
   // ModeInRange. The ICMP polling and TLS modes follow the same pattern.
   row.decimal(node.m_agent.cacheMode);
   row.textOrNull(node.m_system.sysContact.left(127));
   row.textOrNull(node.m_system.sysLocation.left(255));
   row.time(node.m_agentState.lastCommTime);
   row.integer(node.m_received.syslogMessageCount);
   row.integer(node.m_received.snmpTrapCount);
   row.integer(node.m_system.nodeType);
   row.text(node.m_system.nodeSubType);
   row.text(node.m_remoteAccess.sshLogin.left(63));
   row.text(sshPassword);
   row.integer(node.m_remoteAccess.sshKeyId);
   row.integer(node.m_remoteAccess.sshPort);
   row.integer(node.m_proxies[ProxyKind::SSH]);
   row.integer(node.m_placement.portRowCount);
   row.integer(node.m_placement.portNumberingScheme);
   row.decimal(node.m_agent.compressionMode);
   row.guid(node.m_agent.tunnelId);
   row.textOrNull(node.m_lldpNodeId);
   row.time(node.m_pollState.failTimeSnmp);
   row.time(node.m_pollState.failTimeAgent);
   row.time(node.m_pollState.failTimeSsh);
   row.integer(node.m_placement.rackOrientation);
   row.guid(node.m_placement.rackImageRear);
   row.guid(node.m_agent.id);
   row.textOrNull(node.m_agent.certificateSubject.left(500));
   row.text(node.m_system.hypervisorType);
   row.text(String(node.m_system.hypervisorInfo.cstr()));
   // Only 1 and 2 are stored as they are; any other value becomes 0, the same fallback that
   // readNodeRow uses for this column.
   row.decimal(static_cast<int16_t>((node.m_icmp.polling == 1 || node.m_icmp.polling == 2) ? node.m_icmp.polling : 0));
   row.textOrNull(String(node.m_placement.chassisPlacementConfig.c_str()));
   row.text(String(node.m_system.vendor.cstr()).left(127));
   row.text(String(node.m_system.productCode.cstr()).left(31));
   row.text(String(node.m_system.productName.cstr()).left(127));
   row.text(String(node.m_system.productVersion.cstr()).left(15));
   row.text(String(node.m_system.serialNumber.cstr()).left(127));
   row.integer(static_cast<uint32_t>(node.m_industrial.cip.deviceType));
   row.integer(static_cast<uint32_t>(node.m_industrial.cip.status));
   row.integer(static_cast<uint32_t>(node.m_industrial.cip.state));
   row.integer(node.m_proxies[ProxyKind::ETHERNET_IP]);
   row.integer(static_cast<uint32_t>(node.m_industrial.eipPort));
   row.bytes(node.m_hardwareId.value(), node.m_hardwareId.length());
   row.integer(static_cast<uint32_t>(node.m_industrial.cip.vendorCode));
   // Methods outside 1 to 3 are stored as 0, so a value of 7 in memory is read back as 0.
   row.integer(static_cast<int32_t>((node.m_agent.certificateMappingMethod >= 1 && node.m_agent.certificateMappingMethod <= 3)
                                        ? node.m_agent.certificateMappingMethod
                                        : 0));
   row.textOrNull(node.m_agent.certificateMappingData.left(500));
   row.bytes(engine.getId(), engine.getIdLength());
   row.bytes(node.m_snmp.contextEngineId.data(), node.m_snmp.contextEngineId.size());
   row.text(String(node.m_received.syslogCodepage));
   row.text(String(node.m_snmp.codepage));
   row.text(OspfIdText(node.m_ospf.routerId));
   row.integer(node.m_proxies[ProxyKind::MQTT]);
   row.integer(node.m_proxies[ProxyKind::MODBUS]);
   row.integer(static_cast<uint32_t>(node.m_industrial.modbusTcpPort));
   row.integer(static_cast<uint32_t>(node.m_industrial.modbusUnitId));
   row.text(vncPassword);
   row.integer(static_cast<uint32_t>(node.m_remoteAccess.vncPort));
   row.integer(node.m_proxies[ProxyKind::VNC]);
   // Without a path check all three columns are written as 0. A reason of 0 is also how
   // readNodeRow recognises that no check is present, so leftover identifiers in memory must not
   // reach the row.
   row.integer(node.m_pollState.pathCheckPresent ? node.m_pollState.pathCheckReason : 0);
   row.integer(node.m_pollState.pathCheckPresent ? node.m_pollState.pathCheckNodeId : 0);
   row.integer(node.m_pollState.pathCheckPresent ? node.m_pollState.pathCheckInterfaceId : 0);
   row.integer(node.m_expectedCapabilities);
   row.text(LastEventsText(node.m_pollState.lastEvents));
   row.time(node.m_decommissionTime);
   // Without separate trap credentials the version and methods are 0 and the three texts stay
   // empty. The empty community is what makes readTrapCredentials leave the trap context unset.
   row.integer(static_cast<int32_t>((node.m_snmp.trapSecurity != nullptr) ? node.m_snmp.trapVersion : 0));
   row.text(trapCommunity);
   row.text(trapAuth);
   row.text(trapPriv);
   row.integer((node.m_snmp.trapSecurity != nullptr) ? UsmMethods(*node.m_snmp.trapSecurity) : 0);
   // Only a usable unicast address is stored. Both branches bind one value, which keeps the
   // columns that follow in step.
   if (IsUsableUnicastAddress(node.m_industrial.eipAddress))
      row.address(node.m_industrial.eipAddress);
   else
      row.textOrNull(String());
   row.text(node.m_agentState.agentPlatformName);
   row.bytes(node.m_stpBridgeId, node.m_stpBridgeIdLength);
   row.integer(node.m_proxies[ProxyKind::NETCONF]);
   row.integer(static_cast<uint32_t>(node.m_remoteAccess.netconfPort));
   row.time(node.m_pollState.failTimeNetconf);
   row.decimal(node.m_agent.tlsMode);
   // Validity has no column of its own: it is carried by the length. An invalid fingerprint is
   // stored with 0 bytes, and the load accepts only a value of the full size.
   row.bytes(node.m_agent.certificateFingerprint,
             node.m_agent.certificateFingerprintValid ? sizeof(node.m_agent.certificateFingerprint) : 0);
   // A false result does not stop the binding, so the statement may still run with empty secrets.
   // The caller has to treat it as a failed save and roll back, as saveToDatabase does.
   return encrypted;
}

// Reads the reader's next column as an engine identifier, replacing what the vector held; a column
// without bytes leaves it empty.
static void SetEngineIdFrom(NodeRowReader *row, std::vector<uint8_t> *engineId)
{
   uint8_t bytes[128];
   // The reported length is capped at the 128 bytes of the buffer, so the copy below cannot run
   // past it: a reported 200 would copy 128.
   size_t length = std::min(row->bytes(bytes, sizeof(bytes)), sizeof(bytes));
   engineId->assign(bytes, bytes + length);
}

// Called while the node loads, before anyone else can reach it.
void NodePersistence::readSnmpCredentials(Node &node, db_result_t *result)
{
   // Uses its own reader, placed on the first of three adjacent columns, and fetches the community
   // by index because it lies earlier in the row. The caller's reader does not move and must skip
   // the three columns itself. The node's SNMP version must already be set, since it decides below
   // how the context is built.
   NodeRowReader row(result, ColumnIndex(L"usm_auth_password"));
   std::string authPassword = UTF8(decryptSecret(node, row.text().cstr()));
   std::string privPassword = UTF8(decryptSecret(node, row.text().cstr()));
   uint32_t methods = row.uint32();
   std::string community = UTF8(decryptSecret(node, DBGetFieldAsString(result, 0, ColumnIndex(L"community")).cstr()));
   // Splits the number packed by UsmMethods: 258 gives authentication method 2 and privacy method
   // 1.
   auto authMethod = static_cast<SNMP_AuthMethod>(methods & 0xFF);
   auto privMethod = static_cast<SNMP_EncryptionMethod>((methods >> 8) & 0xFF);
   if (node.m_snmp.version == SNMP_VERSION_3)
   {
      node.m_snmp.security = SNMP_SecurityContext(community.c_str(), authPassword.c_str(), privPassword.c_str(), authMethod, privMethod);
      NodeRowReader engines(result, ColumnIndex(L"snmp_engine_id"));
      std::vector<uint8_t> engineId;
      SetEngineIdFrom(&engines, &engineId);
      // An engine is set only when an identifier was stored; otherwise the context keeps the one
      // it was constructed with.
      if (!engineId.empty())
         node.m_snmp.security.setAuthoritativeEngine(SNMP_Engine(engineId.data(), engineId.size(), 0, static_cast<int32_t>(time(nullptr))));
      // SNMPv3 keys are localised to the authoritative engine's identifier, so they are computed
      // after the engine is set. In the opposite order they would belong to a different engine.
      node.m_snmp.security.recalculateKeys();
      // The reader has moved on to the next column, snmp_context_engine_id. This read relies on
      // the first SetEngineIdFrom call having consumed snmp_engine_id, even when that was empty.
      SetEngineIdFrom(&engines, &node.m_snmp.contextEngineId);
      return;
   }
   // Other versions work from the community alone, yet the stored passwords and methods are still
   // put into the context. bindNodeColumns writes them from there, so leaving them out would blank
   // them at the next save of the row. No keys are computed and the stored engine identifiers are
   // not read.
   node.m_snmp.security = SNMP_SecurityContext(community.c_str());
   node.m_snmp.security.setAuthPassword(authPassword.c_str());
   node.m_snmp.security.setPrivPassword(privPassword.c_str());
   node.m_snmp.security.setAuthMethod(authMethod);
   node.m_snmp.security.setPrivMethod(privMethod);
}

void NodePersistence::readTrapCredentials(Node &node, db_result_t *result)
{
   // Reads five adjacent columns with its own reader: version, community, two passwords and
   // methods. readNodeRow skips the same five afterwards.
   NodeRowReader row(result, ColumnIndex(L"trap_snmp_version"));
   auto version = static_cast<SNMP_Version>(row.int32());
   String stored = row.text();
   // Cleared first, so that the early return below leaves no trap context. The community column
   // alone decides this: when it is empty, the remaining trap columns are not looked at and
   // trapVersion keeps its value.
   node.m_snmp.trapSecurity.reset();
   if (stored.isEmpty())
      return;
   std::string community = UTF8(decryptSecret(node, stored.cstr()));
   std::string authPassword = UTF8(decryptSecret(node, row.text().cstr()));
   std::string privPassword = UTF8(decryptSecret(node, row.text().cstr()));
   uint32_t methods = row.uint32();
   auto authMethod = static_cast<SNMP_AuthMethod>(methods & 0xFF);
   auto privMethod = static_cast<SNMP_EncryptionMethod>((methods >> 8) & 0xFF);
   node.m_snmp.trapVersion = version;
   if (version == SNMP_VERSION_3)
   {
      node.m_snmp.trapSecurity =
          std::make_unique<SNMP_SecurityContext>(community.c_str(), authPassword.c_str(), privPassword.c_str(), authMethod, privMethod);
      node.m_snmp.trapSecurity->recalculateKeys();
      return;
   }
   // As with the main credentials, passwords and methods are kept for versions other than 3 so
   // that the next save writes them back.
   node.m_snmp.trapSecurity = std::make_unique<SNMP_SecurityContext>(community.c_str());
   node.m_snmp.trapSecurity->setAuthPassword(authPassword.c_str());
   node.m_snmp.trapSecurity->setPrivPassword(privPassword.c_str());
   node.m_snmp.trapSecurity->setAuthMethod(authMethod);
   node.m_snmp.trapSecurity->setPrivMethod(privMethod);
}

void NodePersistence::readNodeRow(Node &node, db_result_t *result)
{
   // Starts at the first column, and each read or skip moves on through s_nodeColumns. The two
   // credential methods read the same result through readers of their own, so this reader needs an
   // explicit skip for each column they take.
   NodeRowReader row(result, 0);
   node.m_primaryIpAddress = row.address();
   node.m_primaryHostName = row.text();
   node.m_snmp.port = static_cast<uint16_t>(row.uint32());
   node.m_capabilities = row.uint64();
   node.m_snmp.version = static_cast<SNMP_Version>(row.int32());
   row.skip(); // the community, read with the other SNMP credentials
   node.m_agent.port = static_cast<uint16_t>(row.uint32());
   // The limit of 88 characters applies to the decrypted secret, not to the longer stored form.
   node.m_agent.secret = decryptSecret(node, row.text().cstr()).left(88);
   node.m_snmp.objectId = SNMP_ObjectId::parse(row.text().cstr());
   node.m_system.sysDescription = row.text();
   node.m_agentState.version = row.text().left(63);
   node.m_agentState.platformName = row.text().left(63);
   node.m_pollerNode = row.uint32();
   node.m_zoneUIN = row.int32();
   node.m_proxies[ProxyKind::AGENT] = row.uint32();
   node.m_proxies[ProxyKind::SNMP] = row.uint32();
   node.m_proxies[ProxyKind::ICMP] = row.uint32();
   node.m_requiredPollCount = row.int32();
   node.m_snmp.useIfXTable = static_cast<uint16_t>(row.uint32() & 0xFF);
   // Called only now because it depends on the SNMP version read above.
   readSnmpCredentials(node, result);
   // Passes usm_auth_password, usm_priv_password and usm_methods, which the call above has read.
   row.skip(3);
   node.m_sysName = row.text();
   // An address counts only when its stored length matches the array exactly; a null or shorter
   // value sets the length to 0, which means no address.
   node.m_bridgeBaseAddressLength =
       (row.bytes(node.m_bridgeBaseAddress, sizeof(node.m_bridgeBaseAddress)) == sizeof(node.m_bridgeBaseAddress)) ? 6 : 0;
   node.m_pollState.downSince = row.time();
   String driverName = row.text().left(33).trimmed();
   // With an empty name the lookup is skipped and the node keeps the driver it already had.
   if (!driverName.isEmpty())
      node.m_device.driver = FindDriverByName(driverName.cstr());
   node.m_placement.rackImageFront = row.guid();
   node.m_placement.rackPosition = static_cast<int16_t>(row.int32());
   node.m_placement.rackHeight = static_cast<int16_t>(row.int32());
   node.m_placement.physicalContainer = row.uint32();
   node.m_pollState.bootTime = row.time();
   node.m_agent.cacheMode = ModeInRange(row.text(), 1, 2, 0);
   node.m_system.sysContact = row.text();
   node.m_system.sysLocation = row.text();
   node.m_agentState.lastCommTime = row.time();
   node.m_received.syslogMessageCount = row.int64();
   node.m_received.snmpTrapCount = row.int64();
   // Starts level with the restored counter: with 1200 traps stored both are 1200, so the
   // difference between them begins at 0 and does not include traps from before the restart.
   node.m_received.trapLastTotal = node.m_received.snmpTrapCount;
   node.m_system.nodeType = row.uint32();
   node.m_system.nodeSubType = row.text().left(127);
   node.m_remoteAccess.sshLogin = row.text();
   node.m_remoteAccess.sshPassword = decryptSecret(node, row.text().cstr());
   node.m_remoteAccess.sshKeyId = row.uint32();
   node.m_remoteAccess.sshPort = static_cast<uint16_t>(row.uint32());
   node.m_proxies[ProxyKind::SSH] = row.uint32();
   node.m_placement.portRowCount = row.uint32();
   node.m_placement.portNumberingScheme = row.uint32();
   node.m_agent.compressionMode = static_cast<int16_t>(wcstol(row.text().cstr(), nullptr, 10));
   node.m_agent.tunnelId = row.guid();
   node.m_lldpNodeId = row.text();
   node.m_pollState.failTimeSnmp = row.time();
   node.m_pollState.failTimeAgent = row.time();
   node.m_pollState.failTimeSsh = row.time();
   node.m_placement.rackOrientation = row.int32();
   node.m_placement.rackImageRear = row.guid();
   node.m_agent.id = row.guid();
   node.m_agent.certificateSubject = row.text();
   node.m_system.hypervisorType = row.text().left(31);
   node.m_system.hypervisorInfo = row.text();
   node.m_icmp.polling = ModeInRange(row.text(), 1, 2, 0);
   node.m_placement.chassisPlacementConfig = UTF8(row.text());
   node.m_system.vendor = row.text();
   node.m_system.productCode = row.text();
   node.m_system.productName = row.text();
   node.m_system.productVersion = row.text();
   node.m_system.serialNumber = row.text();
   node.m_industrial.cip.deviceType = static_cast<uint16_t>(row.uint32());
   node.m_industrial.cip.status = static_cast<uint16_t>(row.uint32());
   node.m_industrial.cip.state = static_cast<uint8_t>(row.uint32());
   node.m_proxies[ProxyKind::ETHERNET_IP] = row.uint32();
   node.m_industrial.eipPort = static_cast<uint16_t>(row.uint32());
   // The identifier is built from the whole buffer whatever length was stored, so the buffer is
   // zeroed first and never passes on uninitialised bytes.
   uint8_t hardwareId[HARDWARE_ID_LENGTH] = {};
   row.bytes(hardwareId, sizeof(hardwareId));
   node.m_hardwareId = NodeHardwareId(hardwareId, sizeof(hardwareId));
   node.m_industrial.cip.vendorCode = static_cast<uint16_t>(row.uint32());
   node.m_agent.certificateMappingMethod = row.int32();
   node.m_agent.certificateMappingData = row.text();
   row.skip(2); // the engine identifiers, read with the other SNMP credentials
   // snprintf cuts the name to the size of the array and always terminates it, so an overlong
   // stored value cannot overrun it. The next line relies on the same.
   snprintf(node.m_received.syslogCodepage, sizeof(node.m_received.syslogCodepage), "%s", UTF8(row.text()).c_str());
   snprintf(node.m_snmp.codepage, sizeof(node.m_snmp.codepage), "%s", UTF8(row.text()).c_str());
   InetAddress routerId = InetAddress::parse(row.text().cstr());
   // Only an IPv4 result is taken; the empty text written for a missing identifier ends up as 0.
   node.m_ospf.routerId = (routerId.getFamily() == AF_INET) ? routerId.getAddressV4() : 0;
   node.m_proxies[ProxyKind::MQTT] = row.uint32();
   node.m_proxies[ProxyKind::MODBUS] = row.uint32();
   node.m_industrial.modbusTcpPort = static_cast<uint16_t>(row.uint32());
   node.m_industrial.modbusUnitId = static_cast<uint16_t>(row.uint32());
   node.m_remoteAccess.vncPassword = decryptSecret(node, row.text().cstr());
   node.m_remoteAccess.vncPort = static_cast<uint16_t>(row.uint32());
   node.m_proxies[ProxyKind::VNC] = row.uint32();
   node.m_pollState.pathCheckReason = row.int32();
   // Presence is derived from the reason, matching the zeros that bindNodeColumns writes when
   // there is no check.
   node.m_pollState.pathCheckPresent = (node.m_pollState.pathCheckReason != 0);
   node.m_pollState.pathCheckNodeId = node.m_pollState.pathCheckPresent ? row.uint32() : 0;
   node.m_pollState.pathCheckInterfaceId = node.m_pollState.pathCheckPresent ? row.uint32() : 0;
   // The two conditional reads above do not touch the reader when no check is present, so their
   // columns are skipped here. Either way three columns are consumed, and expected_capabilities
   // comes next.
   if (!node.m_pollState.pathCheckPresent)
      row.skip(2);
   node.m_expectedCapabilities = row.uint64();
   ParseLastEvents(row.text(), node.m_pollState.lastEvents);
   node.m_decommissionTime = row.time();
   readTrapCredentials(node, result);
   // Passes the five trap_ columns, which readTrapCredentials reads completely or leaves after the
   // community; its own reader does not affect this one.
   row.skip(5);
   node.m_industrial.eipAddress = row.address();
   node.m_agentState.agentPlatformName = row.text().left(63);
   node.m_stpBridgeIdLength = (row.bytes(node.m_stpBridgeId, sizeof(node.m_stpBridgeId)) == sizeof(node.m_stpBridgeId)) ? 6 : 0;
   node.m_proxies[ProxyKind::NETCONF] = row.uint32();
   node.m_remoteAccess.netconfPort = static_cast<uint16_t>(row.uint32());
   node.m_pollState.failTimeNetconf = row.time();
   // Here 0 is a valid mode and the fallback is 1: a stored "5" loads as 1, while "0" stays 0.
   node.m_agent.tlsMode = ModeInRange(row.text(), 0, 2, 1);
   node.m_agent.certificateFingerprintValid =
       (row.bytes(node.m_agent.certificateFingerprint, sizeof(node.m_agent.certificateFingerprint)) ==
        sizeof(node.m_agent.certificateFingerprint));
}

// The base part, the nodes row and the companion tables share one transaction, so the database
// gets all of them or none. Each step runs only if the one before it succeeded, and any failure
// ends in the rollback at the bottom. The nodes row is written only when the node's properties are
// marked as changed, while the companion tables are called on each save.
bool Node::saveToDatabase(db_handle_t *hdb)
{
   if (!DBBegin(hdb))
      return false;
   bool saved = DataCollectionTarget::saveToDatabase(hdb);
   if (saved && isModified(CHANGE_NODE_PROPERTIES))
   {
      // Stays false until the binder reports that every secret was encrypted. The binder's result
      // cannot travel through the merge call, so it comes back through this captured variable and
      // is combined with the merge result.
      bool encrypted = false;
      NodeRuntimeRow runtime;
      saved = mergeClassRow(hdb, L"nodes", s_nodeColumns,
                            [this, &encrypted, &runtime](db_statement_t *statement)
                            {
                               encrypted = NodePersistence::bindNodeColumns(*this, statement);
                               // Taken in the same callback as the binding, under the same lock,
                               // so the snapshot holds exactly the runtime values that went into
                               // the row.
                               runtime = NodePersistence::runtimeRow(*this);
                            }) &&
              encrypted;
      // Registered before the commit and applied only after it. If a companion table fails later
      // and the transaction rolls back, the node does not take unsaved values for stored ones.
      if (saved)
         NodePersistence::rememberRuntimeRowOnCommit(*this, hdb, std::move(runtime));
   }
   saved = saved && NodePersistence::saveCompanionTables(*this, hdb);
   if (saved)
      return DBCommit(hdb);
   DBRollback(hdb);
   return false;
}

// The snapshot's fields correspond to the columns of the UPDATE in saveRuntimeData. A runtime
// value added in only one of the two places would either never trigger a write or never be
// written.
NodeRuntimeRow NodePersistence::runtimeRow(const Node &node)
{
   const SNMP_Engine &engine = node.m_snmp.security.getAuthoritativeEngine();
   NodeRuntimeRow row;
   row.lastAgentCommTime = node.m_agentState.lastCommTime;
   row.syslogMessageCount = node.m_received.syslogMessageCount;
   row.snmpTrapCount = node.m_received.snmpTrapCount;
   // The bytes are copied because the engine is a reference into the node; the snapshot is used
   // after the mutex has been released.
   row.snmpEngineId.assign(engine.getId(), engine.getId() + engine.getIdLength());
   row.snmpContextEngineId = node.m_snmp.contextEngineId;
   row.downSince = node.m_pollState.downSince;
   return row;
}

void NodePersistence::rememberRuntimeRowOnCommit(Node &node, db_handle_t *hdb, NodeRuntimeRow row)
{
   // The callback owns the row, since it may run long after this method has returned. It takes the
   // node's mutex itself, because the save no longer holds it by then.
   node.afterCommit(hdb,
                    [row = std::move(row)](NetObj &object)
                    {
                       Node &saved = static_cast<Node &>(object);
                       LockGuard guard(saved.m_mutex);
                       saved.m_savedRuntimeRow = row;
                    });
}

// The light save for values that change often: it updates six columns of the existing row and
// needs no property change mark. The base part goes first, then the ICMP collectors if collection
// is enabled, and only those changed since their last committed write. A failure in either ends
// the save before the nodes row is touched.
bool Node::saveRuntimeData(db_handle_t *hdb)
{
   if (!DataCollectionTarget::saveRuntimeData(hdb) ||
       (isIcmpStatCollectionEnabled() && !NodePersistence::saveIcmpStatCollectors(*this, hdb, true)))
      return false;
   NodeRuntimeRow current;
   {
      // The mutex covers only the snapshot and the comparison, not the database work. The values
      // are then written from the snapshot, so counters that grow meanwhile still differ from the
      // remembered row and are picked up by the next call.
      LockGuard guard(m_mutex);
      current = NodePersistence::runtimeRow(*this);
      // Nothing has changed since the last committed write or the load, so a quiet node costs no
      // UPDATE and the result is still a success.
      if (m_savedRuntimeRow == current)
         return true;
   }
   db_statement_t *statement = DBPrepareCached(
       hdb, L"UPDATE nodes SET last_agent_comm_time=?,syslog_msg_count=?,snmp_trap_count=?,snmp_engine_id=?,snmp_context_engine_id=?,"
            L"down_since=? WHERE id=?");
   if (statement == nullptr)
      return false;
   NodeRowBinder row(statement);
   // The binds follow the order of the SET clause, with the id for the WHERE clause last.
   row.time(current.lastAgentCommTime);
   row.integer(current.syslogMessageCount);
   row.integer(current.snmpTrapCount);
   row.bytes(current.snmpEngineId.data(), current.snmpEngineId.size());
   row.bytes(current.snmpContextEngineId.data(), current.snmpContextEngineId.size());
   row.time(current.downSince);
   row.integer(id);
   bool saved = DBExecute(statement);
   DBFreeStatement(statement);
   // What was written is what is remembered: the snapshot is handed over, not the node's present
   // values, which may have moved on.
   if (saved)
      NodePersistence::rememberRuntimeRowOnCommit(*this, hdb, std::move(current));
   return saved;
}

bool Node::deleteFromDatabase(db_handle_t *hdb)
{
   // Each query takes the node's id as its single parameter, whatever its key column is called. A
   // new companion table needs an entry here, or its rows would outlive the node.
   static const wchar_t *const queries[] = {L"DELETE FROM nodes WHERE id=?",
                                            L"DELETE FROM nsmap WHERE node_id=?",
                                            L"DELETE FROM icmp_statistics WHERE object_id=?",
                                            L"DELETE FROM icmp_target_address_list WHERE node_id=?",
                                            L"DELETE FROM software_inventory WHERE node_id=?",
                                            L"DELETE FROM hardware_inventory WHERE node_id=?",
                                            L"DELETE FROM node_components WHERE node_id=?",
                                            L"DELETE FROM ospf_areas WHERE node_id=?",
                                            L"DELETE FROM ospf_neighbors WHERE node_id=?",
                                            L"DELETE FROM node_snmp_agents WHERE node_id=?",
                                            L"DELETE FROM agent_config_cache WHERE node_id=?"};
   // Opens no transaction of its own and stops at the first failure, leaving the earlier deletes
   // in place. The caller therefore has to run it inside a transaction and roll back on false.
   if (!DataCollectionTarget::deleteFromDatabase(hdb))
      return false;
   for (const wchar_t *query : queries)
   {
      if (!ExecuteQueryOnObject(hdb, id, query))
         return false;
   }
   // Device configuration backups belong to the backup module, which
   // creates its table only when it is loaded.
   return deleteFromSubsystemTable(hdb, L"device_configs", L"DELETE FROM device_configs WHERE node_id=?") &&
          ExecuteQueryOnObject(hdb, id, L"DELETE FROM radios WHERE owner_id=?");
}

bool Node::loadFromDatabase(db_handle_t *hdb, uint32_t objectId, db_statement_t **preparedStatements)
{
   // The base parts load first. Secrets in the nodes row are decrypted with the node's GUID, which
   // is not among the row's columns and so has to be set before that row is read.
   if (!loadCommonPart(hdb, objectId, preparedStatements) || !DataCollectionTarget::loadFromDatabase(hdb, objectId, preparedStatements))
      return false;
   if (!loadCachedRow(hdb, preparedStatements, LOAD_SLOT_NODE, SelectNodeRowQuery().cstr(),
                      [this](db_result_t *result)
                      {
                         NodePersistence::readNodeRow(*this, result);
                         // The values just read count as the stored ones, so the first
                         // saveRuntimeData after a start writes the row only if something has
                         // changed since.
                         m_savedRuntimeRow = NodePersistence::runtimeRow(*this);
                      }))
   {
      // A node without its own row cannot be used, so the load fails here before any companion
      // table is read.
      ovlog_debug_tag(L"obj.init", 2, L"Missing record in \"nodes\" table for node object %d", objectId);
      return false;
   }
   // A deleted node waits only for its rows to go.
   if (isDeleted())
      return true;
   // What a configuration poll younger than its interval found still holds
   // after a restart: the polls that build on it need not wait for the next.
   time_t sinceConfigurationPoll = time(nullptr) - configurationPollState().getLastCompleted();
   // With an interval of 3600 seconds, a poll completed 600 seconds ago sets the flag and one
   // completed 4000 seconds ago does not. A completion time of 0 means that no poll has finished
   // yet, so the flag stays clear.
   if ((configurationPollState().getLastCompleted() != 0) && (sinceConfigurationPoll < static_cast<time_t>(getPollInterval(1))))
      m_runtimeFlags |= NDF_CONFIGURATION_POLL_PASSED;
   updatePhysicalContainerBinding();
   return NodePersistence::loadCompanionTables(*this, hdb, preparedStatements);
}
