// Driver "snmptrap": each event goes out as an SNMP trap, or an inform
// request, with its fields in variables under configurable OIDs (by default
// in the system's own enterprise subtree).
#include "event-forwarder.h"

#include "ovcore-kernel-configvars.h"
#include "ovcore-kernel-snmp-engine.h"
#include "ovcore-objects-netobj.h"

#include <ovjson.h>
#include <ovlog.h>
#include <ovsecret.h>
#include <ovsnmp-codes.h>
#include <ovsnmp-oid.h>
#include <ovsnmp-pdu.h>
#include <ovsnmp-trap-sender.h>
#include <ovsnmp-variable.h>
#include <ovunicode-string.h>
#include <ovunicode.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace
{
// The login the community is encrypted under and the default SNMPv3 user.
const char BUILT_IN_LOGIN[] = "orvane";
const char DEFAULT_COMMUNITY[] = "derode";
// The size includes the closing zero byte, so a community, user name or password keeps at most 127
// bytes. DecryptPasswordA is given the same size, so the fields it fills in TrapSettings must not
// be smaller.
constexpr size_t SECRET_SIZE = 128;
constexpr size_t CODEPAGE_SIZE = 16;
constexpr size_t MAX_HOST_NAME = 255;
constexpr size_t MAX_PARAMETER_NAME_BYTES = 63;
constexpr uint32_t SEND_TIMEOUT = 2000;

// Shared by the drivers of this process, so two of them sending at once still take different
// request identifiers. The first PDU gets 1.
std::atomic<uint32_t> s_requestId{0};

// Builds an OID by adding the tail to the common prefix one element at a time. With the tail {1,
// 2, 0} the severity OID ends in .1.1.2.0 below the enterprise number: the 1 closing the prefix,
// then the tail.
SNMP_ObjectId SubtreeOid(std::initializer_list<uint32_t> tail)
{
   SNMP_ObjectId oid = {1, 3, 6, 1, 4, 1, SYSTEM_ENTERPRISE_NUMBER, 1};
   for (uint32_t element : tail)
      oid.extend(element);
   return oid;
}

// The defaults put the trap under branch 0 and its fields under branch 1. A receiver recognises a
// field by its OID, so a changed number here breaks receivers that rely on the defaults.
struct TrapOids
{
   SNMP_ObjectId trap = SubtreeOid({0, 2});
   SNMP_ObjectId sourceName = SubtreeOid({1, 1, 0});
   SNMP_ObjectId severity = SubtreeOid({1, 2, 0});
   SNMP_ObjectId message = SubtreeOid({1, 3, 0});
   SNMP_ObjectId timestamp = SubtreeOid({1, 4, 0});
   SNMP_ObjectId eventCode = SubtreeOid({1, 7, 0});
   SNMP_ObjectId eventName = SubtreeOid({1, 8, 0});
   SNMP_ObjectId eventId = SubtreeOid({1, 9, 0});
   SNMP_ObjectId sourceObjectId = SubtreeOid({1, 10, 0});
   SNMP_ObjectId tags = SubtreeOid({1, 11, 0});
   SNMP_ObjectId parameters = SubtreeOid({1, 12, 0});
};

// The initial values double as the configuration defaults: a reader that finds its member missing
// leaves the field alone or sets the same value again.
struct TrapSettings
{
   String hostName;
   uint16_t port = 162;
   SNMP_Version version = SNMP_VERSION_2C;
   SNMP_AuthMethod authMethod = SNMP_AUTH_NONE;
   SNMP_EncryptionMethod privMethod = SNMP_ENCRYPT_NONE;
   // Holds the community under SNMPv1 and v2c and the user name under v3, which is why the
   // destructor clears it along with the passwords.
   char user[SECRET_SIZE] = "";
   char authPassword[SECRET_SIZE] = "";
   char privPassword[SECRET_SIZE] = "";
   char codepage[CODEPAGE_SIZE] = "";
   bool useInformRequest = false;
   TrapOids oids;

   ~TrapSettings()
   {
      memset(authPassword, 0, sizeof(authPassword));
      memset(privPassword, 0, sizeof(privPassword));
      memset(user, 0, sizeof(user));
   }
};

// Cuts a text that is too long and still ends it with a zero byte: with a size of 16, a code page
// name of 20 characters keeps its first 15. The size must not be zero.
void CopyText(char *buffer, const char *text, size_t size)
{
   snprintf(buffer, size, "%s", text);
}

// Returns false in every case, so a reader can log and fail in a single return statement.
bool FactoryError(const wchar_t *text)
{
   ovlog_write_tag(OVLOG_ERROR, EF_DEBUG_TAG, L"SNMP trap forwarder: %ls", text);
   return false;
}

// Strings are read with base 0, so the prefix decides the notation: "8080" and "0x1F90" both give
// 8080. A missing value, or one of a type not handled here, gives the standard trap port 162.
uint16_t ReadPort(json_t *value)
{
   if (json_is_integer(value))
      return static_cast<uint16_t>(json_integer_value(value));
   if (json_is_string(value))
      return static_cast<uint16_t>(strtoul(json_string_value(value), nullptr, 0));
   if (json_is_boolean(value))
      return json_is_true(value) ? 1 : 0;
   return 162;
}

// A member that is missing or not a JSON string gives a null text and keeps the default v2c, so
// the version has to be written as "3" and not as the number 3. An unknown string rejects the
// whole configuration.
bool ReadVersion(json_t *value, SNMP_Version *version)
{
   const char *text = json_string_value(value);
   if (text == nullptr)
      return true;
   if (strcmp(text, "1") == 0)
      *version = SNMP_VERSION_1;
   else if ((strcmp(text, "2") == 0) || (strcasecmp(text, "2c") == 0))
      *version = SNMP_VERSION_2C;
   else if (strcmp(text, "3") == 0)
      *version = SNMP_VERSION_3;
   else
      return FactoryError(L"invalid SNMP protocol version in configuration");
   return true;
}

// The index of the text (letter case ignored) in the names, -1 when absent.
template <size_t N> int NameIndex(const char *text, const char *const (&names)[N])
{
   for (size_t i = 0; i < N; i++)
   {
      if (strcasecmp(text, names[i]) == 0)
         return static_cast<int>(i);
   }
   return -1;
}

bool ReadMethods(json_t *configuration, TrapSettings *settings)
{
   // The index found here is cast straight to SNMP_AuthMethod, so the names must stay in the order
   // of that enumeration's values.
   static const char *const authNames[] = {"none", "md5", "sha1", "sha224", "sha256", "sha384", "sha512"};
   const char *auth = json_string_value(json_object_get(configuration, "authMethod"));
   int authIndex = NameIndex((auth != nullptr) ? auth : "none", authNames);
   if (authIndex < 0)
      return FactoryError(L"invalid SNMP authentication method in configuration");
   settings->authMethod = static_cast<SNMP_AuthMethod>(authIndex);

   // Privacy names need a second table because "aes" and "aes-128" mean the same method, so an
   // index is no enumeration value. "AES" is found at index 2 and "aes-128" at index 3, and both
   // give SNMP_ENCRYPT_AES_128. The two arrays must keep the same length and order.
   static const char *const privNames[] = {"none", "des", "aes", "aes-128", "aes-192", "aes-256"};
   static const SNMP_EncryptionMethod privMethods[] = {SNMP_ENCRYPT_NONE,    SNMP_ENCRYPT_DES,     SNMP_ENCRYPT_AES_128,
                                                       SNMP_ENCRYPT_AES_128, SNMP_ENCRYPT_AES_192, SNMP_ENCRYPT_AES_256};
   const char *priv = json_string_value(json_object_get(configuration, "privMethod"));
   int privIndex = NameIndex((priv != nullptr) ? priv : "none", privNames);
   if (privIndex < 0)
      return FactoryError(L"invalid SNMP privacy method in configuration");
   settings->privMethod = privMethods[privIndex];
   return true;
}

// The member's text, decrypted in place under the login when it is stored
// encrypted.
void ReadSecret(json_t *configuration, const char *member, const char *defaultValue, const char *login, char *buffer)
{
   // The default takes the same path as a configured text, so it goes through DecryptPasswordA
   // too. The buffer must hold SECRET_SIZE bytes.
   const char *text = json_string_value(json_object_get(configuration, member));
   DecryptPasswordA(login, (text != nullptr) ? text : defaultValue, buffer, SECRET_SIZE);
}

// Accepts true, a nonzero integer or the string "true" in any letter case. The string "1" and a
// missing member both count as false.
bool ReadInformFlag(json_t *value)
{
   if (json_is_true(value))
      return true;
   if (json_is_integer(value))
      return json_integer_value(value) != 0;
   const char *text = json_string_value(value);
   return (text != nullptr) && (strcasecmp(text, "true") == 0);
}

// Needs the version to be read already, because it decides which members count.
bool ReadCredentials(json_t *configuration, TrapSettings *settings)
{
   if (settings->version != SNMP_VERSION_3)
   {
      // Returning here leaves the methods at none, the passwords empty and the inform flag false,
      // so v1 and v2c send plain traps even when the configuration asks for informs.
      ReadSecret(configuration, "community", DEFAULT_COMMUNITY, BUILT_IN_LOGIN, settings->user);
      return true;
   }
   if (!ReadMethods(configuration, settings))
      return false;
   const char *user = json_string_value(json_object_get(configuration, "userName"));
   // The user name must be in place before the passwords are read, since it is the login they are
   // decrypted under. Without a configured name that login is the built-in one.
   CopyText(settings->user, (user != nullptr) ? user : BUILT_IN_LOGIN, SECRET_SIZE);
   ReadSecret(configuration, "authPassword", "", settings->user, settings->authPassword);
   ReadSecret(configuration, "privPassword", "", settings->user, settings->privPassword);
   settings->useInformRequest = ReadInformFlag(json_object_get(configuration, "useInformRequest"));
   return true;
}

// A missing member keeps the default OID. A text that does not parse gives an OID of length zero,
// which is how the failure is noticed.
bool ReadOid(json_t *configuration, const char *member, SNMP_ObjectId *oid)
{
   const char *text = json_string_value(json_object_get(configuration, member));
   if (text == nullptr)
      return true;
   *oid = SNMP_ObjectId::parseA(text);
   if (oid->length() > 0)
      return true;
   ovlog_write_tag(OVLOG_ERROR, EF_DEBUG_TAG, L"SNMP trap forwarder: invalid OID \"%ls\" for configuration parameter \"%hs\"",
                   String(text).cstr(), member);
   return false;
}

bool ReadOids(json_t *configuration, TrapOids *oids)
{
   // Pairs each configuration member with the address of the OID it replaces, so a new field needs
   // a row here as well as a default in TrapOids. Reading stops at the first invalid OID.
   struct
   {
      const char *member;
      SNMP_ObjectId *oid;
   } members[] = {
       {"trapId", &oids->trap},
       {"sourceNameFieldId", &oids->sourceName},
       {"severityFieldId", &oids->severity},
       {"messageFieldId", &oids->message},
       {"timestampFieldId", &oids->timestamp},
       {"eventCodeFieldId", &oids->eventCode},
       {"eventNameFieldId", &oids->eventName},
       {"eventIdFieldId", &oids->eventId},
       {"sourceObjectIdFieldId", &oids->sourceObjectId},
       {"tagsFieldId", &oids->tags},
       {"parametersFieldId", &oids->parameters},
   };
   for (const auto &m : members)
   {
      if (!ReadOid(configuration, m.member, m.oid))
         return false;
   }
   return true;
}

// Turns the parameters into one compact JSON object whose keys keep the order of the event's
// parameters.
String ParametersAsJson(const EventParameters &parameters)
{
   json_t *json = json_object();
   for (int i = 0; i < parameters.size(); i++)
   {
      const wchar_t *name = parameters.getName(i);
      // A parameter without a name is keyed by its position counted from one: at index 2 it
      // becomes "p3". When two parameters end up with the same key, the later value replaces the
      // earlier one.
      std::string key = (*name != 0) ? WideToUTF8Prefix(name, MAX_PARAMETER_NAME_BYTES) : "p" + std::to_string(i + 1);
      json_object_set_new(json, key.c_str(), json_string_w(parameters.getValue(i)));
   }
   char *text = json_dumps(json, JSON_COMPACT | JSON_PRESERVE_ORDER);
   json_decref(json);
   String result(text);
   // json_dumps allocates the text and leaves it to the caller, so it is released once the result
   // has been built from it.
   free(text);
   return result;
}

class SnmpTrapEventForwarderDriver : public EventForwarderDriver
{
   TrapSettings m_settings;
   // Serves as the start of the engine: the PDU gets the seconds passed since then, and the trap
   // destination gets the moment itself.
   time_t m_creationTime = time(nullptr);

   void bindText(SNMP_PDU *pdu, const SNMP_ObjectId &oid, const wchar_t *value, const char *codepage)
   {
      auto *variable = new SNMP_Variable(oid);
      variable->setValueFromString(ASN_OCTET_STRING, value, codepage);
      pdu->bindVariable(variable);
   }

   void bindNumber(SNMP_PDU *pdu, const SNMP_ObjectId &oid, uint32_t type, uint32_t value)
   {
      auto *variable = new SNMP_Variable(oid);
      variable->setValueFromUInt32(type, value);
      pdu->bindVariable(variable);
   }

   // Fields with nothing to say are left out, not sent empty, so positions vary: without a source
   // object the first variable is the severity. Receivers have to go by OID.
   void bindEvent(SNMP_PDU *pdu, const Event &event, const std::shared_ptr<NetObj> &source, const char *codepage)
   {
      const TrapOids &oids = m_settings.oids;
      if (source != nullptr)
      {
         bindText(pdu, oids.sourceName, source->getName(), codepage);
         bindNumber(pdu, oids.sourceObjectId, ASN_INTEGER, source->getId());
      }
      bindNumber(pdu, oids.severity, ASN_INTEGER, static_cast<uint32_t>(event.getSeverity()));
      bindText(pdu, oids.message, event.getMessage().cstr(), codepage);
      bindNumber(pdu, oids.timestamp, ASN_TIMETICKS, static_cast<uint32_t>(event.getTimestamp()));
      bindNumber(pdu, oids.eventCode, ASN_INTEGER, event.getCode());
      bindText(pdu, oids.eventName, event.getName(), codepage);
      // Event identifiers have 64 bits and bindNumber carries 32, so the identifier travels as
      // text.
      bindText(pdu, oids.eventId, String::toString(event.getId()), codepage);
      if (!event.getTags().empty())
         bindText(pdu, oids.tags, event.getTagsAsList(), codepage);
      if (event.getParameters().size() > 0)
         bindText(pdu, oids.parameters, ParametersAsJson(event.getParameters()), codepage);
   }

 public:
   // A constructor cannot return a failure, so the outcome goes to valid, which is set on every
   // path. The checks run from left to right and stop at the first failure; the version comes
   // first because the credentials depend on it.
   explicit SnmpTrapEventForwarderDriver(json_t *configuration, bool *valid)
   {
      m_settings.hostName = json_object_get_text(configuration, "hostname").left(MAX_HOST_NAME);
      m_settings.port = ReadPort(json_object_get(configuration, "port"));
      const char *codepage = json_string_value(json_object_get(configuration, "codepage"));
      CopyText(m_settings.codepage, (codepage != nullptr) ? codepage : "", CODEPAGE_SIZE);
      *valid = ReadVersion(json_object_get(configuration, "version"), &m_settings.version) && ReadCredentials(configuration, &m_settings) &&
               ReadOids(configuration, &m_settings.oids);
   }

   bool forward(const Event *event, const wchar_t *recipient, const std::shared_ptr<NetObj> &source) override
   {
      // The recipient given by the caller wins over the configured host name.
      const wchar_t *target = ((recipient != nullptr) && (*recipient != 0)) ? recipient : m_settings.hostName.cstr();
      if (*target == 0)
      {
         ovlog_debug_tag(EF_DEBUG_TAG, 4,
                         L"SNMP trap forwarder: no target address (recipient is empty and \"hostname\" is not set in configuration)");
         return false;
      }

      SNMP_PDU pdu(m_settings.useInformRequest ? SNMP_INFORM_REQUEST : SNMP_TRAP, m_settings.version, m_settings.oids.trap,
                   static_cast<uint32_t>(time(nullptr) - m_creationTime), ++s_requestId);
      char codepage[CODEPAGE_SIZE];
      // Works on a copy, so the server-wide code page is looked up again for each event and a
      // change of it reaches a driver that already exists. A code page in the driver's own
      // configuration takes precedence; with neither set, null is passed on.
      CopyText(codepage, m_settings.codepage, CODEPAGE_SIZE);
      if (codepage[0] == 0)
         ConfigReadStrA(L"SNMP.Codepage", codepage, CODEPAGE_SIZE, "");
      bindEvent(&pdu, *event, source, (codepage[0] != 0) ? codepage : nullptr);

      // A trap comes from this server's own engine; an inform discovers the receiver's.
      SNMP_Engine localEngine = GetLocalSnmpEngine();
      SNMP_TrapDestination destination;
      destination.host = target;
      destination.port = m_settings.port;
      destination.version = m_settings.version;
      // Under SNMPv3 this carries the user name, as both share one settings field.
      destination.community = m_settings.user;
      destination.authPassword = m_settings.authPassword;
      destination.privPassword = m_settings.privPassword;
      destination.authMethod = m_settings.authMethod;
      destination.privMethod = m_settings.privMethod;
      // Points at a local variable, so the destination must not be used after this method returns.
      destination.localEngine = &localEngine;
      destination.engineStart = m_creationTime;
      bool transportFailed;
      uint32_t rc = SnmpSendTrapTo(destination, &pdu, SEND_TIMEOUT, 1, &transportFailed);
      // Tested before the result code, because the same code is then reported as a failure to
      // create the transport and not as a failed send.
      if (transportFailed)
      {
         ovlog_debug_tag(EF_DEBUG_TAG, 4, L"SNMP trap forwarder: cannot create SNMP transport for target %ls (%ls)", target,
                         SnmpGetErrorText(rc));
         return false;
      }
      if (rc != SNMP_ERR_SUCCESS)
      {
         ovlog_debug_tag(EF_DEBUG_TAG, 4, L"SNMP trap forwarder: cannot send trap to %ls (%ls)", target, SnmpGetErrorText(rc));
         return false;
      }
      return true;
   }
};
} // namespace

// The caller owns the driver. Null means the configuration was refused, and the reason has already
// been logged by the reader that failed.
EventForwarderDriver *CreateSnmpTrapEventForwarderDriver(json_t *configuration)
{
   bool valid;
   auto *driver = new SnmpTrapEventForwarderDriver(configuration, &valid);
   if (valid)
      return driver;
   delete driver;
   return nullptr;
}
