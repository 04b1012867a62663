// A further SNMP agent of a node beside its primary one: another port,
// address or set of credentials, identified by its name within the node.
// Built from a row of node_snmp_agents, from a client's message or JSON, and
// written back to each of them.
//
// An address that is not a valid unicast address stands for the node's
// primary address; it is stored as NULL, sent without its field and shown as
// null. A version the library does not speak (2, or above 3) is kept as
// SNMP_VERSION_DEFAULT (127) so that a client update carrying it can be
// refused.
//
// Secrets at rest: passwords, and the community (the name of a non-USM
// context), are stored encrypted under the owning node's GUID; rows written
// in clear still load. Messages and toJson(true) carry them in clear for
// clients; fillMessage without secrets and toJson(false) leave the
// passwords and the community out.
//
// A plain value: the node owns its agents and guards them with its lock.
#pragma once

#include <ovinetaddr.h>
#include <ovsnmp-security.h>
#include <ovstring.h>
#include <ovuuid.h>

#include <cstdint>

#include <jansson.h>

class OVCPMessage;
struct db_result_t;
struct db_statement_t;

#define MAX_SNMP_AGENT_NAME_LENGTH 63

// The version of a stored or sent code: 0, 1 and 3 stand, anything else is
// SNMP_VERSION_DEFAULT.
SNMP_Version AdditionalSnmpAgentVersion(int code);
// A non-USM context presents its name as the community, which is as secret
// as a password; a USM user name is not.
bool IsSnmpNameSecret(SNMP_Version version);

class AdditionalSnmpAgent
{
 public:
   // A row of "SELECT name,ip_addr,port,snmp_version,auth_name,
   // auth_password,priv_password,usm_methods,context_name FROM
   // node_snmp_agents", its secrets decrypted under the node's GUID.
   AdditionalSnmpAgent(db_result_t *result, int row, const uuid &nodeGuid);
   // Nine fields from baseFieldId on; an absent address is the invalid one.
   AdditionalSnmpAgent(const OVCPMessage &msg, uint32_t baseFieldId);
   AdditionalSnmpAgent(const AdditionalSnmpAgent &src) = default;
   AdditionalSnmpAgent &operator=(const AdditionalSnmpAgent &src) = default;

   // A new agent for the caller, or null with RCC_INVALID_ARGUMENT in rcc;
   // rcc is RCC_SUCCESS otherwise.
   static AdditionalSnmpAgent *createFromJson(json_t *json, uint32_t *rcc);

   // Replaces the security context: a USM user for version 3 (methods:
   // authentication in the low byte, privacy in the next), else a community
   // that keeps the methods and passwords too.
   void createSecurityContext(const char *authName, const char *authPassword, const char *privPassword, int methods,
                              const char *contextName);

   // Without secrets the passwords are left out, and the community with
   // them (a USM user name is no secret).
   void fillMessage(OVCPMessage *msg, uint32_t baseFieldId, bool includeSecrets = true) const;
   // The statement is "INSERT INTO node_snmp_agents (node_id,name,ip_addr,
   // port,snmp_version,auth_name,auth_password,priv_password,usm_methods,
   // context_name) VALUES (?,...)" with node_id bound by the caller; binds
   // the rest, the secrets encrypted under the node's GUID, and executes
   // it. False when a secret cannot be encrypted or the insert fails.
   bool saveToDatabase(db_statement_t *statement, const uuid &nodeGuid) const;
   // New for the caller.
   json_t *toJson(bool includeSecrets) const;

   const wchar_t *getName() const { return m_name.cstr(); }
   const InetAddress &getAddress() const { return m_address; }
   uint16_t getPort() const { return m_port; }
   SNMP_Version getVersion() const { return m_version; }
   const SNMP_SecurityContext &getSecurityContext() const { return m_securityContext; }

 private:
   AdditionalSnmpAgent();
   void setName(const wchar_t *name);
   // Authentication method in the low byte, privacy method in the next.
   uint16_t methods() const;

   String m_name;
   InetAddress m_address;
   uint16_t m_port = 161;
   SNMP_Version m_version = SNMP_VERSION_2C;
   SNMP_SecurityContext m_securityContext;
};
