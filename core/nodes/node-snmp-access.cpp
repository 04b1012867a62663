// How scripts, clients and the topology code reach a node over SNMP: its
// additional agents by name, walks of its agents, the credential setters
// and the JSON view of its SNMP settings.
#include "ovcore-nodes-node.h"

#include <ovjson.h>
#include <ovsnmp-codes.h>
#include <ovsnmp-request.h>
#include <ovstrlist.h>

#include <memory>

// A rejected trap after any credential change is reported at once: the
// operator who just fixed the credentials wants to know whether it worked.
#define CREDENTIALS_CHANGED_REPORT_TIME 0

AdditionalSnmpAgent *Node::getAdditionalSnmpAgent(const wchar_t *name) const
{
   LockGuard guard(m_mutex);
   for (const AdditionalSnmpAgent &agent : m_snmp.additionalAgents)
   {
      if (wcscmp(agent.getName(), name) == 0)
         return new AdditionalSnmpAgent(agent);
   }
   return nullptr;
}

void Node::getAdditionalSnmpAgentNames(StringList *names) const
{
   LockGuard guard(m_mutex);
   for (const AdditionalSnmpAgent &agent : m_snmp.additionalAgents)
      names->add(agent.getName());
}

static uint32_t WalkAndRelease(SNMP_Transport *transport, const wchar_t *rootOid, Node::SnmpEnumerationHandler handler, void *context,
                               bool failOnShutdown)
{
   if (transport == nullptr)
      return SNMP_ERR_COMM;
   uint32_t rcc = SnmpWalk(transport, rootOid, handler, context, false, failOnShutdown);
   delete transport;
   return rcc;
}

// Walks the subtree on the node's own agent (or the named additional
// one); SNMP_ERR_COMM (4) without walking for a node without SNMP or
// marked unreachable, or when no transport can be made.
uint32_t Node::callSnmpEnumerate(const wchar_t *rootOid, SnmpEnumerationHandler handler, void *context, const char *snmpContext,
                                 bool failOnShutdown)
{
   if (!(getCapabilities() & NC_IS_SNMP) || (getState() & (DCSF_UNREACHABLE | NSF_SNMP_UNREACHABLE)))
      return SNMP_ERR_COMM;
   std::unique_ptr<SNMP_Transport> transport = createSnmpTransport(0, SNMP_VERSION_DEFAULT, snmpContext);
   return WalkAndRelease(transport.release(), rootOid, handler, context, failOnShutdown);
}

uint32_t Node::callSnmpEnumerate(const wchar_t *agentName, const wchar_t *rootOid, SnmpEnumerationHandler handler, void *context,
                                 const char *, bool failOnShutdown)
{
   if (getState() & DCSF_UNREACHABLE)
      return SNMP_ERR_COMM;
   return WalkAndRelease(createSnmpTransportForAgent(agentName, nullptr), rootOid, handler, context, failOnShutdown);
}

static const char *TextOrEmpty(const char *text)
{
   return (text != nullptr) ? text : "";
}

void Node::setSnmpVersion(SNMP_Version version)
{
   // Custom attributes are read before the node's mutex is taken.
   SNMP_Version minimum = getSnmpMinVersion();
   {
      LockGuard guard(m_mutex);
      m_snmp.version = std::max(version, minimum);
      m_snmp.security.setSecurityModel((m_snmp.version == SNMP_VERSION_3) ? SNMP_SECURITY_MODEL_USM : SNMP_SECURITY_MODEL_COMMUNITY);
      m_received.lastTrapAuthFailureReport = CREDENTIALS_CHANGED_REPORT_TIME;
   }
   setModified(CHANGE_NODE_PROPERTIES);
}

// Credential setters of scripts and clients: each saves the node and
// re-arms the report of a trap refused for its credentials. The version
// is raised to the node's minimum; a community moves a v3 node to v2c.
void Node::setSnmpCommunity(const char *community)
{
   {
      LockGuard guard(m_mutex);
      if (m_snmp.version == SNMP_VERSION_3)
      {
         m_snmp.version = SNMP_VERSION_2C;
         m_snmp.security.setSecurityModel(SNMP_SECURITY_MODEL_COMMUNITY);
      }
      m_snmp.security.setCommunity(TextOrEmpty(community));
      m_received.lastTrapAuthFailureReport = CREDENTIALS_CHANGED_REPORT_TIME;
   }
   setModified(CHANGE_NODE_PROPERTIES);
}

void Node::setSnmpUSMCredentials(const char *user, const char *authPassword, const char *privPassword, SNMP_AuthMethod authMethod,
                                 SNMP_EncryptionMethod privMethod)
{
   {
      LockGuard guard(m_mutex);
      m_snmp.version = SNMP_VERSION_3;
      m_snmp.security.setSecurityModel(SNMP_SECURITY_MODEL_USM);
      m_snmp.security.setUserName(TextOrEmpty(user));
      m_snmp.security.setAuthPassword(TextOrEmpty(authPassword));
      m_snmp.security.setPrivPassword(TextOrEmpty(privPassword));
      m_snmp.security.setAuthMethod(authMethod);
      m_snmp.security.setPrivMethod(privMethod);
      m_snmp.security.recalculateKeys();
      m_received.lastTrapAuthFailureReport = CREDENTIALS_CHANGED_REPORT_TIME;
   }
   setModified(CHANGE_NODE_PROPERTIES);
}

void Node::setSnmpTrapCommunity(const char *community)
{
   {
      LockGuard guard(m_mutex);
      m_snmp.trapSecurity = std::make_unique<SNMP_SecurityContext>(TextOrEmpty(community));
      m_snmp.trapVersion = SNMP_VERSION_2C;
      m_received.lastTrapAuthFailureReport = CREDENTIALS_CHANGED_REPORT_TIME;
   }
   setModified(CHANGE_NODE_PROPERTIES);
}

void Node::setSnmpTrapUSMCredentials(const char *user, const char *authPassword, const char *privPassword, SNMP_AuthMethod authMethod,
                                     SNMP_EncryptionMethod privMethod)
{
   {
      LockGuard guard(m_mutex);
      m_snmp.trapSecurity = std::make_unique<SNMP_SecurityContext>(TextOrEmpty(user), TextOrEmpty(authPassword), TextOrEmpty(privPassword),
                                                                  authMethod, privMethod);
      m_snmp.trapSecurity->recalculateKeys();
      m_snmp.trapVersion = SNMP_VERSION_3;
      m_received.lastTrapAuthFailureReport = CREDENTIALS_CHANGED_REPORT_TIME;
   }
   setModified(CHANGE_NODE_PROPERTIES);
}

void Node::clearSnmpTrapCredentials()
{
   {
      LockGuard guard(m_mutex);
      if (m_snmp.trapSecurity == nullptr)
         return;
      m_snmp.trapSecurity.reset();
      m_received.lastTrapAuthFailureReport = CREDENTIALS_CHANGED_REPORT_TIME;
   }
   setModified(CHANGE_NODE_PROPERTIES);
}

static json_t *TextOrNull(const char *text)
{
   return ((text != nullptr) && (*text != 0)) ? json_string(text) : json_null();
}

// Caller holds the node's mutex.
static json_t *TrapConfigToJson(const SNMP_SecurityContext &trap, SNMP_Version version, bool includePasswords)
{
   json_t *json = json_object();
   json_object_set_new(json, "version", json_string(SnmpVersionToName(version)));
   if (includePasswords || !IsSnmpNameSecret(version))
      json_object_set_new(json, "authName", TextOrNull(trap.getUserName()));
   json_object_set_new(json, "authMethod", json_string(SnmpAuthMethodToName(trap.getAuthMethod())));
   json_object_set_new(json, "privMethod", json_string(SnmpPrivMethodToName(trap.getPrivMethod())));
   if (includePasswords)
   {
      json_object_set_new(json, "authPassword", TextOrNull(trap.getAuthPassword()));
      json_object_set_new(json, "privPassword", TextOrNull(trap.getPrivPassword()));
   }
   return json;
}

json_t *Node::snmpConfigToJson(bool includePasswords) const
{
   LockGuard guard(m_mutex);
   json_t *json = json_object();
   json_object_set_new(json, "version", json_string(SnmpVersionToName(m_snmp.version)));
   json_object_set_new(json, "port", json_integer(m_snmp.port));
   json_object_set_new(json, "proxy", json_integer(m_proxies[ProxyKind::SNMP]));
   json_object_set_new(json, "codepage", json_string(m_snmp.codepage));
   json_object_set_new(json, "settingsLocked", json_boolean(m_flags & NF_SNMP_SETTINGS_LOCKED));
   // A community and a USM user name share the context's one name field.
   if (includePasswords || !IsSnmpNameSecret(m_snmp.version))
      json_object_set_new(json, "authName", json_string(m_snmp.security.getCommunity()));
   json_object_set_new(json, "authMethod", json_string(SnmpAuthMethodToName(m_snmp.security.getAuthMethod())));
   json_object_set_new(json, "privMethod", json_string(SnmpPrivMethodToName(m_snmp.security.getPrivMethod())));
   json_object_set_new(json, "contextName", json_string(m_snmp.security.getContextName()));
   if (includePasswords)
   {
      json_object_set_new(json, "authPassword", json_string(m_snmp.security.getAuthPassword()));
      json_object_set_new(json, "privPassword", json_string(m_snmp.security.getPrivPassword()));
   }
   json_object_set_new(json, "trap",
                       (m_snmp.trapSecurity != nullptr) ? TrapConfigToJson(*m_snmp.trapSecurity, m_snmp.trapVersion, includePasswords)
                                                       : json_null());
   json_t *agents = json_array();
   for (const AdditionalSnmpAgent &agent : m_snmp.additionalAgents)
      json_array_append_new(agents, agent.toJson(includePasswords));
   json_object_set_new(json, "agents", agents);
   return json;
}
