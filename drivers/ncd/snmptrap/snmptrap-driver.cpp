// The SNMP trap driver: each message leaves as a trap (or, with SNMPv3, an
// inform request) to the host its recipient names, with the text in one
// binding and the subject's fields in others. Configuration is read once;
// every send makes and drops its own transport, so channels of this driver
// share nothing but the request-id counter.
#include "ncd-library.h"
#include "trap-bindings.h"

#include <ovconfig.h>
#include <ovlog.h>
#include <ovsecret.h>
#include <ovsnmp-codes.h>
#include <ovsnmp-security.h>
#include <ovsnmp-trap-sender.h>
#include <ovtext.h>
#include <ovtime.h>
#include <ovunicode.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <cwchar>

#define SNMPTRAP_DEBUG_TAG L"ncd.snmptrap"

namespace
{
const NCConfigurationTemplate s_template = {true, true};
std::atomic<uint32_t> s_requestId{0};

constexpr size_t SECRET_SIZE = 128;
constexpr uint32_t SEND_TIMEOUT = 2000;
constexpr size_t MAX_ENGINE_ID = 32;

// The community is stored encrypted under this name unless the configuration names another.
const wchar_t DEFAULT_COMMUNITY_KEY_NAME[] = L"orvane";
// Receivers know SNMPv3 trap users under the sender's engine: enterprise 58942, text format, "ncd-snmptrap".
const wchar_t DEFAULT_ENGINE_ID[] = L"8000E63E046E63642D736E6D7074726170";

struct OidSetting
{
   const wchar_t *key;
   const wchar_t *defaultValue;
};

const OidSetting s_oidSettings[] = {
    {L"TrapID", L".1.3.6.1.4.1.58942.1.0.1"},
    {L"SourceFieldID", L".1.3.6.1.4.1.58942.1.1.1.0"},
    {L"SeverityFieldID", L".1.3.6.1.4.1.58942.1.1.2.0"},
    {L"MessageFieldID", L".1.3.6.1.4.1.58942.1.1.3.0"},
    {L"TimestampFieldID", L".1.3.6.1.4.1.58942.1.1.4.0"},
    {L"AlarmKeyFieldID", L".1.3.6.1.4.1.58942.1.1.5.0"},
    {L"AdditionalDataFieldID", L".1.3.6.1.4.1.58942.1.1.6.0"},
};

String Path(const wchar_t *key)
{
   return String(L"/SNMPTrap/") + key;
}

template <typename Code> struct NamedCode
{
   const wchar_t *name;
   Code code;
};

// The code of a present value; true when absent (the default stays) or known.
template <typename Code, size_t N> bool ReadCode(Config *config, const wchar_t *key, const NamedCode<Code> (&names)[N], Code *code)
{
   const wchar_t *value = config->getValue(Path(key));
   if (value == nullptr)
      return true;
   for (const NamedCode<Code> &name : names)
   {
      if (!wcscasecmp(value, name.name))
      {
         *code = name.code;
         return true;
      }
   }
   return false;
}

const NamedCode<SNMP_Version> s_versions[] = {{L"1", SNMP_VERSION_1}, {L"2", SNMP_VERSION_2C}, {L"2c", SNMP_VERSION_2C}, {L"3", SNMP_VERSION_3}};
const NamedCode<SNMP_AuthMethod> s_authMethods[] = {{L"none", SNMP_AUTH_NONE},     {L"md5", SNMP_AUTH_MD5},       {L"sha1", SNMP_AUTH_SHA1},
                                                    {L"sha224", SNMP_AUTH_SHA224}, {L"sha256", SNMP_AUTH_SHA256}, {L"sha384", SNMP_AUTH_SHA384},
                                                    {L"sha512", SNMP_AUTH_SHA512}};
const NamedCode<SNMP_EncryptionMethod> s_privMethods[] = {{L"none", SNMP_ENCRYPT_NONE},
                                                          {L"des", SNMP_ENCRYPT_DES},
                                                          {L"aes", SNMP_ENCRYPT_AES_128},
                                                          {L"aes-128", SNMP_ENCRYPT_AES_128},
                                                          {L"aes-192", SNMP_ENCRYPT_AES_192},
                                                          {L"aes-256", SNMP_ENCRYPT_AES_256}};

// A configuration text in the system code page, cut to the field.
void ReadText(Config *config, const wchar_t *key, const wchar_t *defaultValue, char *buffer)
{
   const wchar_t *value = config->getValue(Path(key), defaultValue);
   char *text = MBStringFromWideString(value);
   snprintf(buffer, SECRET_SIZE, "%s", text);
   MemFree(text);
}

// Stored secrets are decrypted under the given name; a value that is not encrypted stays as it is.
void DecryptInPlace(const char *name, char *secret)
{
   char decrypted[SECRET_SIZE];
   if (DecryptPasswordA(name, secret, decrypted, SECRET_SIZE))
      snprintf(secret, SECRET_SIZE, "%s", decrypted);
}

class SNMPTrapDriver : public NCDriver
{
   SNMP_ObjectId m_trapOid;
   TrapFieldOids m_fields;
   char m_community[SECRET_SIZE] = ""; // the user name for SNMPv3
   char m_authPassword[SECRET_SIZE] = "";
   char m_privPassword[SECRET_SIZE] = "";
   SNMP_Version m_version = SNMP_VERSION_2C;
   SNMP_AuthMethod m_authMethod = SNMP_AUTH_NONE;
   SNMP_EncryptionMethod m_privMethod = SNMP_ENCRYPT_NONE;
   uint16_t m_port = 162;
   bool m_useInform = false;
   SNMP_Engine m_engine;
   int64_t m_creationTimeMs = GetCurrentTimeMs();
   time_t m_creationTime = time(nullptr);

   bool readOids(Config *config)
   {
      SNMP_ObjectId *targets[] = {&m_trapOid,         &m_fields.source,   &m_fields.severity,      &m_fields.message,
                                  &m_fields.timestamp, &m_fields.alarmKey, &m_fields.additionalData};
      for (size_t i = 0; i < sizeof(s_oidSettings) / sizeof(s_oidSettings[0]); i++)
      {
         *targets[i] = SNMP_ObjectId::parse(config->getValue(Path(s_oidSettings[i].key), s_oidSettings[i].defaultValue));
         if (targets[i]->length() == 0)
         {
            ovlog_write_tag(OVLOG_ERROR, SNMPTRAP_DEBUG_TAG, L"Invalid value for driver configuration parameter %ls", s_oidSettings[i].key);
            ovlog_write_tag(OVLOG_ERROR, SNMPTRAP_DEBUG_TAG, L"Cannot parse OID in driver configuration");
            return false;
         }
      }
      return true;
   }

   bool readMethods(Config *config)
   {
      if (!ReadCode(config, L"ProtocolVersion", s_versions, &m_version))
      {
         ovlog_write_tag(OVLOG_ERROR, SNMPTRAP_DEBUG_TAG, L"Invalid SNMP protocol version in driver configuration");
         return false;
      }
      if (!ReadCode(config, L"AuthMethod", s_authMethods, &m_authMethod))
      {
         ovlog_write_tag(OVLOG_ERROR, SNMPTRAP_DEBUG_TAG, L"Invalid SNMP authentication method in driver configuration");
         return false;
      }
      if (!ReadCode(config, L"PrivMethod", s_privMethods, &m_privMethod))
      {
         ovlog_write_tag(OVLOG_ERROR, SNMPTRAP_DEBUG_TAG, L"Invalid SNMP privacy method in driver configuration");
         return false;
      }
      return true;
   }

   void readCredentials(Config *config)
   {
      if (m_version == SNMP_VERSION_3)
      {
         ReadText(config, L"UserName", L"orvane", m_community);
         ReadText(config, L"AuthPassword", L"", m_authPassword);
         ReadText(config, L"PrivPassword", L"", m_privPassword);
         DecryptInPlace(m_community, m_authPassword);
         DecryptInPlace(m_community, m_privPassword);
         m_useInform = config->getValueAsBoolean(Path(L"UseInformRequest"), false);
      }
      else
      {
         ReadText(config, L"Community", L"derode", m_community);
         char keyName[SECRET_SIZE];
         ReadText(config, L"CommunityKeyName", DEFAULT_COMMUNITY_KEY_NAME, keyName);
         DecryptInPlace(keyName, m_community);
      }
   }

   void readEngine(Config *config)
   {
      BYTE id[MAX_ENGINE_ID];
      size_t length = StrToBinW(config->getValue(Path(L"EngineID"), DEFAULT_ENGINE_ID), id, MAX_ENGINE_ID);
      if (length == 0)
         length = StrToBinW(DEFAULT_ENGINE_ID, id, MAX_ENGINE_ID);
      m_engine = SNMP_Engine(id, length);
   }

 public:
   bool configure(Config *config)
   {
      if (!readOids(config) || !readMethods(config))
         return false;
      readCredentials(config);
      readEngine(config);
      m_port = static_cast<uint16_t>(config->getValueAsUInt(Path(L"Port"), 162));
      return true;
   }

   int send(const NCMessage &message) override
   {
      const char *recipient = (message.recipient != nullptr) ? message.recipient : "";
      const char *subject = (message.subject != nullptr) ? message.subject : "";
      const char *text = (message.body != nullptr) ? message.body : "";
      ovlog_debug_tag(SNMPTRAP_DEBUG_TAG, 6, L"recipient=\"%hs\", subject=\"%hs\", text=\"%hs\"", recipient, subject, text);

      // sysUpTime is TimeTicks: hundredths of a second.
      uint32_t uptime = static_cast<uint32_t>((GetCurrentTimeMs() - m_creationTimeMs) / 10);
      SNMP_PDU pdu(m_useInform ? SNMP_INFORM_REQUEST : SNMP_TRAP, m_version, m_trapOid, uptime, ++s_requestId);
      BindNotification(&pdu, m_fields, text, subject);

      wchar_t *host = WideStringFromUTF8String(recipient);
      SNMP_TrapDestination destination;
      destination.host = host;
      destination.port = m_port;
      destination.version = m_version;
      destination.community = m_community;
      destination.authPassword = m_authPassword;
      destination.privPassword = m_privPassword;
      destination.authMethod = m_authMethod;
      destination.privMethod = m_privMethod;
      destination.localEngine = &m_engine;
      destination.engineStart = m_creationTime;
      bool transportFailed;
      uint32_t rc = SnmpSendTrapTo(destination, &pdu, SEND_TIMEOUT, 1, &transportFailed);
      MemFree(host);
      if (transportFailed)
      {
         ovlog_debug_tag(SNMPTRAP_DEBUG_TAG, 4, L"Cannot create SNMP transport for target %hs (%ls)", recipient, SnmpGetErrorText(rc));
         return -1;
      }
      if (rc != SNMP_ERR_SUCCESS)
      {
         ovlog_debug_tag(SNMPTRAP_DEBUG_TAG, 4, L"Cannot send SNMP trap to %hs (%ls)", recipient, SnmpGetErrorText(rc));
         return -1;
      }
      return 0;
   }

   bool checkHealth() override { return true; }
};

NCDriver *CreateSNMPTrapDriver(Config *config)
{
   ovlog_write_tag(OVLOG_WARNING, SNMPTRAP_DEBUG_TAG,
                   L"SNMPTrap notification channel driver is deprecated, consider using \"snmptrap\" event forwarder instead");
   ovlog_debug_tag(SNMPTRAP_DEBUG_TAG, 5, L"Creating new driver instance");
   auto *driver = new SNMPTrapDriver();
   if (driver->configure(config))
      return driver;
   delete driver;
   return nullptr;
}
} // namespace

NCD_DEFINE_LIBRARY("SNMPTrap", &s_template, CreateSNMPTrapDriver)
