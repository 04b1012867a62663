// The node's SNMP settings as the web interface shows them: the polling
// credentials, the trap credentials and the additional agents, passwords
// only on request.
#include "ovcore-nodes-node.h"

#include <ovjson.h>
#include <ovsnmp-codes.h>

static json_t *SnmpTextOrNull(const char *text)
{
   return ((text != nullptr) && (*text != 0)) ? json_string(text) : json_null();
}

static json_t *TrapContextToJson(const SNMP_SecurityContext &context, SNMP_Version version, bool includePasswords)
{
   json_t *json = json_object();
   json_object_set_new(json, "version", json_string(SnmpVersionToName(version)));
   json_object_set_new(json, "authName", SnmpTextOrNull(context.getUserName()));
   json_object_set_new(json, "authMethod", json_string(SnmpAuthMethodToName(context.getAuthMethod())));
   json_object_set_new(json, "privMethod", json_string(SnmpPrivMethodToName(context.getPrivMethod())));
   if (includePasswords)
   {
      json_object_set_new(json, "authPassword", SnmpTextOrNull(context.getAuthPassword()));
      json_object_set_new(json, "privPassword", SnmpTextOrNull(context.getPrivPassword()));
   }
   return json;
}

json_t *Node::snmpConfigToJson(bool includePasswords) const
{
   LockGuard guard(m_mutex);
   json_t *json = json_object();
   json_object_set_new(json, "version", json_string(SnmpVersionToName(m_snmpVersion)));
   json_object_set_new(json, "port", json_integer(m_snmpPort));
   json_object_set_new(json, "proxy", json_integer(m_snmpProxy));
   json_object_set_new(json, "codepage", json_string(m_snmpCodepage));
   json_object_set_new(json, "settingsLocked", json_boolean((m_flags & NF_SNMP_SETTINGS_LOCKED) != 0));
   // A USM context keeps its user where the others keep the community.
   json_object_set_new(json, "authName", json_string(m_snmpSecurity.getCommunity()));
   json_object_set_new(json, "authMethod", json_string(SnmpAuthMethodToName(m_snmpSecurity.getAuthMethod())));
   json_object_set_new(json, "privMethod", json_string(SnmpPrivMethodToName(m_snmpSecurity.getPrivMethod())));
   json_object_set_new(json, "contextName", json_string(m_snmpSecurity.getContextName()));
   if (includePasswords)
   {
      json_object_set_new(json, "authPassword", json_string(m_snmpSecurity.getAuthPassword()));
      json_object_set_new(json, "privPassword", json_string(m_snmpSecurity.getPrivPassword()));
   }
   json_object_set_new(json, "trap",
                       (m_snmpTrapSecurity != nullptr) ? TrapContextToJson(*m_snmpTrapSecurity, m_trapSnmpVersion, includePasswords)
                                                       : json_null());
   json_t *agents = json_array();
   for (const AdditionalSnmpAgent &agent : m_additionalSnmpAgents)
      json_array_append_new(agents, agent.toJson(includePasswords));
   json_object_set_new(json, "agents", agents);
   return json;
}
