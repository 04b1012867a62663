// A further SNMP agent of a node: made from its stored row, a client's message or JSON, and
// written back to each, its secrets stored only encrypted.
#include "ovcore-nodes-snmp-agent.h"

#include "ovcore-nodes-credentials.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovdb.h>
#include <ovjson.h>
#include <ovrcc.h>
#include <ovsnmp-codes.h>
#include <ovunicode-string.h>

#include <string>

SNMP_Version AdditionalSnmpAgentVersion(int code)
{
   switch (code)
   {
   case SNMP_VERSION_1:
   case SNMP_VERSION_2C:
   case SNMP_VERSION_3:
      return static_cast<SNMP_Version>(code);
   default:
      return SNMP_VERSION_DEFAULT;
   }
}

AdditionalSnmpAgent::AdditionalSnmpAgent() = default;

bool IsSnmpNameSecret(SNMP_Version version)
{
   return version != SNMP_VERSION_3;
}

static std::string RevealedAgentColumn(db_result_t *result, int row, int column, const String &login)
{
   return WideToUTF8(DecryptStoredSecret(login, DBGetFieldAsString(result, row, column)));
}

AdditionalSnmpAgent::AdditionalSnmpAgent(db_result_t *result, int row, const uuid &nodeGuid)
{
   setName(DBGetFieldAsString(result, row, 0));
   m_address = DBGetFieldInetAddr(result, row, 1);
   m_port = static_cast<uint16_t>(DBGetFieldUInt32(result, row, 2));
   m_version = AdditionalSnmpAgentVersion(DBGetFieldInt32(result, row, 3));
   String login = nodeGuid.toString();
   std::string authName =
       IsSnmpNameSecret(m_version) ? RevealedAgentColumn(result, row, 4, login) : WideToUTF8(DBGetFieldAsString(result, row, 4));
   createSecurityContext(authName.c_str(), RevealedAgentColumn(result, row, 5, login).c_str(),
                         RevealedAgentColumn(result, row, 6, login).c_str(), DBGetFieldInt32(result, row, 7),
                         WideToUTF8(DBGetFieldAsString(result, row, 8)).c_str());
}

AdditionalSnmpAgent::AdditionalSnmpAgent(const OVCPMessage &msg, uint32_t baseFieldId)
{
   wchar_t name[MAX_SNMP_AGENT_NAME_LENGTH + 1];
   setName(msg.getFieldAsString(baseFieldId, name, MAX_SNMP_AGENT_NAME_LENGTH + 1));
   if (msg.isFieldExist(baseFieldId + 1))
      m_address = msg.getFieldAsInetAddress(baseFieldId + 1);
   m_port = msg.getFieldAsUInt16(baseFieldId + 2);
   m_version = AdditionalSnmpAgentVersion(msg.getFieldAsUInt16(baseFieldId + 3));
   char authName[SNMP_MAX_SECRET_LEN], authPassword[SNMP_MAX_SECRET_LEN], privPassword[SNMP_MAX_SECRET_LEN],
       contextName[SNMP_MAX_SECRET_LEN];
   msg.getFieldAsMBString(baseFieldId + 4, authName, SNMP_MAX_SECRET_LEN);
   msg.getFieldAsMBString(baseFieldId + 5, authPassword, SNMP_MAX_SECRET_LEN);
   msg.getFieldAsMBString(baseFieldId + 6, privPassword, SNMP_MAX_SECRET_LEN);
   msg.getFieldAsMBString(baseFieldId + 8, contextName, SNMP_MAX_SECRET_LEN);
   createSecurityContext(authName, authPassword, privPassword, msg.getFieldAsUInt16(baseFieldId + 7), contextName);
}

void AdditionalSnmpAgent::setName(const wchar_t *name)
{
   m_name = String(name).left(MAX_SNMP_AGENT_NAME_LENGTH);
}

void AdditionalSnmpAgent::createSecurityContext(const char *authName, const char *authPassword, const char *privPassword, int methods,
                                                const char *contextName)
{
   auto authMethod = static_cast<SNMP_AuthMethod>(methods & 0xFF);
   auto privMethod = static_cast<SNMP_EncryptionMethod>((methods >> 8) & 0xFF);
   if (m_version == SNMP_VERSION_3)
   {
      m_securityContext = SNMP_SecurityContext(authName, authPassword, privPassword, authMethod, privMethod);
      m_securityContext.recalculateKeys();
   }
   else
   {
      m_securityContext = SNMP_SecurityContext(authName);
      m_securityContext.setAuthPassword(authPassword);
      m_securityContext.setPrivPassword(privPassword);
      m_securityContext.setAuthMethod(authMethod);
      m_securityContext.setPrivMethod(privMethod);
   }
   if ((contextName != nullptr) && (*contextName != 0))
      m_securityContext.setContextName(contextName);
}

uint16_t AdditionalSnmpAgent::methods() const
{
   return static_cast<uint16_t>((m_securityContext.getAuthMethod() & 0xFF) | ((m_securityContext.getPrivMethod() & 0xFF) << 8));
}

void AdditionalSnmpAgent::fillMessage(OVCPMessage *msg, uint32_t baseFieldId, bool includeSecrets) const
{
   msg->setField(baseFieldId, m_name);
   if (m_address.isValidUnicast())
      msg->setField(baseFieldId + 1, m_address);
   msg->setField(baseFieldId + 2, m_port);
   msg->setField(baseFieldId + 3, static_cast<uint16_t>(m_version));
   if (includeSecrets || !IsSnmpNameSecret(m_version))
      msg->setFieldFromMBString(baseFieldId + 4, m_securityContext.getCommunity());
   if (includeSecrets)
   {
      msg->setFieldFromMBString(baseFieldId + 5, m_securityContext.getAuthPassword());
      msg->setFieldFromMBString(baseFieldId + 6, m_securityContext.getPrivPassword());
   }
   msg->setField(baseFieldId + 7, methods());
   msg->setFieldFromMBString(baseFieldId + 8, m_securityContext.getContextName());
}

// Binds the secret's stored form; false when it cannot be encrypted, as it
// is never stored in clear.
static bool BindAgentSecret(db_statement_t *statement, int position, const char *secret, const String &login)
{
   String stored;
   if (!EncryptStoredSecret(login, String(secret), &stored))
      return false;
   DBBind(statement, position, DB_SQLTYPE_TEXT, stored.cstr(), DB_BIND_TRANSIENT);
   return true;
}

bool AdditionalSnmpAgent::saveToDatabase(db_statement_t *statement, const uuid &nodeGuid) const
{
   String login = nodeGuid.toString();
   DBBind(statement, 2, DB_SQLTYPE_VARCHAR, m_name.cstr(), DB_BIND_STATIC);
   if (m_address.isValidUnicast())
      DBBind(statement, 3, DB_SQLTYPE_VARCHAR, m_address);
   else
      DBBind(statement, 3, DB_SQLTYPE_VARCHAR, static_cast<const wchar_t *>(nullptr), DB_BIND_STATIC);
   DBBind(statement, 4, DB_SQLTYPE_INTEGER, static_cast<int32_t>(m_port));
   DBBind(statement, 5, DB_SQLTYPE_INTEGER, static_cast<int32_t>(m_version));
   if (IsSnmpNameSecret(m_version))
   {
      if (!BindAgentSecret(statement, 6, m_securityContext.getCommunity(), login))
         return false;
   }
   else
   {
      DBBind(statement, 6, DB_SQLTYPE_VARCHAR, String(m_securityContext.getUserName()).cstr(), DB_BIND_TRANSIENT);
   }
   if (!BindAgentSecret(statement, 7, m_securityContext.getAuthPassword(), login) ||
       !BindAgentSecret(statement, 8, m_securityContext.getPrivPassword(), login))
      return false;
   DBBind(statement, 9, DB_SQLTYPE_INTEGER, static_cast<int32_t>(methods()));
   DBBind(statement, 10, DB_SQLTYPE_VARCHAR, String(m_securityContext.getContextName()).cstr(), DB_BIND_TRANSIENT);
   return DBExecute(statement);
}

static json_t *SecretOrNull(const char *text)
{
   return (*text != 0) ? json_string(text) : json_null();
}

json_t *AdditionalSnmpAgent::toJson(bool includeSecrets) const
{
   json_t *json = json_object();
   json_object_set_new(json, "name", json_string_w(m_name));
   json_object_set_new(json, "address", m_address.isValidUnicast() ? json_string_w(m_address.toString()) : json_null());
   json_object_set_new(json, "port", json_integer(m_port));
   json_object_set_new(json, "version", json_string(SnmpVersionToName(m_version)));
   if (includeSecrets || !IsSnmpNameSecret(m_version))
      json_object_set_new(json, "authName", json_string(m_securityContext.getCommunity()));
   json_object_set_new(json, "authMethod", json_string(SnmpAuthMethodToName(m_securityContext.getAuthMethod())));
   json_object_set_new(json, "privMethod", json_string(SnmpPrivMethodToName(m_securityContext.getPrivMethod())));
   json_object_set_new(json, "contextName", json_string(m_securityContext.getContextName()));
   if (includeSecrets)
   {
      json_object_set_new(json, "authPassword", SecretOrNull(m_securityContext.getAuthPassword()));
      json_object_set_new(json, "privPassword", SecretOrNull(m_securityContext.getPrivPassword()));
   }
   return json;
}

// A member that may be absent or null (empty text) or a string; false for
// any other value.
static bool ReadAgentText(json_t *json, const char *member, std::string *text)
{
   json_t *value = json_object_get(json, member);
   if ((value == nullptr) || json_is_null(value))
      text->clear();
   else if (json_is_string(value))
      *text = json_string_value(value);
   else
      return false;
   return true;
}

// The address member: absent or null keeps the invalid address (the node's
// primary one); a text must name a valid unicast address.
static bool ReadAgentAddress(json_t *json, InetAddress *address)
{
   json_t *value = json_object_get(json, "address");
   if ((value == nullptr) || json_is_null(value))
      return true;
   if (!json_is_string(value))
      return false;
   *address = InetAddress::parse(json_string_value(value));
   return address->isValidUnicast();
}

static bool ReadAgentPort(json_t *json, uint16_t *port)
{
   json_t *value = json_object_get(json, "port");
   if (value == nullptr)
      return true;
   if (!json_is_integer(value) || (json_integer_value(value) < 1) || (json_integer_value(value) > 65535))
      return false;
   *port = static_cast<uint16_t>(json_integer_value(value));
   return true;
}

static bool ReadAgentVersion(json_t *json, SNMP_Version *version)
{
   json_t *value = json_object_get(json, "version");
   return json_is_string(value) && SnmpVersionFromName(json_string_value(value), version);
}

// A method member: absent or null is none, a text must name a method.
template <typename Method>
static bool ReadAgentMethod(json_t *json, const char *member, bool (*fromName)(const char *, Method *), Method *method)
{
   json_t *value = json_object_get(json, member);
   if ((value == nullptr) || json_is_null(value))
      return true;
   return json_is_string(value) && fromName(json_string_value(value), method);
}

static bool ReadAgentCredentials(json_t *json, std::string *authName, std::string *authPassword, std::string *privPassword, int *methods)
{
   SNMP_AuthMethod authMethod = SNMP_AUTH_NONE;
   SNMP_EncryptionMethod privMethod = SNMP_ENCRYPT_NONE;
   if (!ReadAgentText(json, "authName", authName) || !ReadAgentText(json, "authPassword", authPassword) ||
       !ReadAgentText(json, "privPassword", privPassword) || !ReadAgentMethod(json, "authMethod", SnmpAuthMethodFromName, &authMethod) ||
       !ReadAgentMethod(json, "privMethod", SnmpPrivMethodFromName, &privMethod))
      return false;
   *methods = authMethod | (privMethod << 8);
   return true;
}

AdditionalSnmpAgent *AdditionalSnmpAgent::createFromJson(json_t *json, uint32_t *rcc)
{
   *rcc = RCC_INVALID_ARGUMENT;
   if (!json_is_object(json))
      return nullptr;
   AdditionalSnmpAgent agent;
   agent.setName(json_text_or_empty(json_object_get(json, "name")));
   std::string authName, authPassword, privPassword, contextName;
   int methods = 0;
   if (agent.m_name.isEmpty() || !ReadAgentAddress(json, &agent.m_address) || !ReadAgentPort(json, &agent.m_port) ||
       !ReadAgentVersion(json, &agent.m_version) || !ReadAgentCredentials(json, &authName, &authPassword, &privPassword, &methods) ||
       !ReadAgentText(json, "contextName", &contextName))
      return nullptr;
   agent.createSecurityContext(authName.c_str(), authPassword.c_str(), privPassword.c_str(), methods, contextName.c_str());
   *rcc = RCC_SUCCESS;
   return new AdditionalSnmpAgent(agent);
}
