// Message dumps for debug output, with secrets left out: one list of codes
// never dumped and one of fields always masked, so that every session kind
// that dumps messages keeps the same secrets out of the log.
#include "ovcp-dump.h"

#include "ovcp-codes.h"
#include "ovcp-fields.h"
#include "ovinetaddr.h"

#include <arpa/inet.h>

#include <algorithm>
#include <memory>

// Requests that carry a password, token, key, credential list, secret
// configuration value or agent configuration file in their fields.
static const uint16_t s_neverDumpedCodes[] = {
   CMD_LOGIN,
   CMD_SET_CONFIGURATION_VARIABLE,
   CMD_SET_PASSWORD,
   CMD_WRITE_AGENT_CONFIG_FILE,
   CMD_ISSUE_AUTH_TOKEN,
   CMD_SET_USER_VARIABLE,
   CMD_REQUEST_SESSION_KEY,
   CMD_SESSION_KEY,
   CMD_SET_DB_PASSWORD,
   CMD_UPDATE_COMMUNITY_LIST,
   CMD_UPDATE_USM_CREDENTIALS,
   CMD_VALIDATE_PASSWORD,
   CMD_UPDATE_SHARED_SECRET_LIST,
   CMD_UPDATE_SSH_KEY,
   CMD_MODIFY_2FA_METHOD,
   CMD_VALIDATE_2FA_RESPONSE,
   CMD_MODIFY_USER_2FA_BINDING,
   CMD_UPDATE_SSH_CREDENTIALS,
   CMD_SET_COMPONENT_TOKEN,
};

// Fields whose value is a password, secret, token, key, one-time code or
// configuration file text, in whatever message they travel (replies
// included). An SNMP authentication object is the community of v1 and v2c;
// a second-factor QR text holds the enrolment's secret.
static const uint32_t s_maskedFields[] = {
   VID_PASSWORD,
   VID_OLD_PASSWORD,
   VID_SHARED_SECRET,
   VID_SNMP_AUTH_OBJECT,
   VID_SNMP_AUTH_PASSWORD,
   VID_SNMP_PRIV_PASSWORD,
   VID_PUBLIC_KEY,
   VID_CONFIG_FILE,
   VID_CHALLENGE,
   VID_TOKEN,
   VID_AUTH_TOKEN,
   VID_TRUSTED_DEVICE_TOKEN,
   VID_2FA_RESPONSE,
   VID_2FA_QR_TEXT,
   VID_VNC_PASSWORD,
   VID_SSH_PASSWORD,
   VID_DB_PASSWORD,
   VID_SMTP_PASSWORD,
   VID_PRIVATE_KEY,
   VID_SSH_KEY_ID,
   VID_CONNECTOR_CREDENTIALS,
   VID_ALT_SNMP_AUTH_OBJECT,
   VID_ALT_SNMP_AUTH_PASSWORD,
   VID_ALT_SNMP_PRIV_PASSWORD,
   VID_SESSION_KEY,
   VID_SIGNATURE,
   VID_TASK_KEY,
   VID_ALARM_KEY,
};

// Identifiers from here up are element lists (records of credentials among
// them), whose text and bytes a dump cannot tell apart from secrets.
static const uint32_t LIST_FIELDS_BASE = 0x10000000;

bool OVCPMayDumpMessage(uint16_t code)
{
   return std::find(std::begin(s_neverDumpedCodes), std::end(s_neverDumpedCodes), code) == std::end(s_neverDumpedCodes);
}

bool OVCPIsMaskedDumpField(uint32_t fieldId)
{
   return std::find(std::begin(s_maskedFields), std::end(s_maskedFields), fieldId) != std::end(s_maskedFields);
}

static bool IsOpaqueValue(const OVCPField &field)
{
   bool textOrBytes = (field.type == OVCP_DT_STRING) || (field.type == OVCP_DT_UTF8_STRING) || (field.type == OVCP_DT_BINARY);
   return OVCPIsMaskedDumpField(field.id) || (textOrBytes && (field.id >= LIST_FIELDS_BASE));
}

static void AppendFieldValue(StringBuffer *out, const OVCPMessage &msg, const OVCPField &field)
{
   int64_t integer = 0;
   switch (field.type)
   {
   case OVCP_DT_INT16:
   case OVCP_DT_INT32:
   case OVCP_DT_INT64:
      OVCPIntegerValue(field, &integer);
      out->appendFormattedString(L"%lld", static_cast<long long>(integer));
      break;
   case OVCP_DT_FLOAT:
      out->appendFormattedString(L"%f", field.value.f);
      break;
   case OVCP_DT_STRING:
   case OVCP_DT_UTF8_STRING:
   {
      wchar_t *text = OVCPFieldAsString(&field, nullptr, 0);
      out->append(L"\"").append(text != nullptr ? text : L"").append(L"\"");
      MemFree(text);
      break;
   }
   case OVCP_DT_BINARY:
   {
      size_t size = 0;
      const uint8_t *bytes = OVCPBinaryFieldPtr(&field, &size);
      out->appendFormattedString(L"%u bytes ", static_cast<unsigned int>(size));
      out->appendAsHexString(bytes, std::min(size, static_cast<size_t>(64)));
      break;
   }
   case OVCP_DT_INETADDR:
      out->append(msg.getFieldAsInetAddress(field.id).toString());
      break;
   default:
      out->append(L"?");
      break;
   }
}

static const wchar_t *FieldTypeName(uint8_t type)
{
   static const wchar_t *names[] = {L"INT32", L"STRING", L"INT64", L"INT16", L"BINARY", L"FLOAT", L"INETADDR", L"UTF8-STRING"};
   return (type < sizeof(names) / sizeof(names[0])) ? names[type] : L"UNKNOWN";
}

String OVCPDumpMessage(const OVCPMessage &msg)
{
   StringBuffer out;
   wchar_t codeName[64];
   out.appendFormattedString(L"  ** code=0x%04X (%ls), id=%u, flags=0x%04X, fields=%u\n", msg.getCode(), OVCPMessageCodeName(msg.getCode(), codeName),
                             msg.getId(), msg.getFlags(), static_cast<unsigned int>(msg.getFieldCount()));
   if (msg.isBinary())
   {
      // Raw payloads (file and proxy data) may carry anything a user typed.
      out.appendFormattedString(L"  ** binary payload of %u bytes\n", static_cast<unsigned int>(msg.getBinaryDataSize()));
      return out;
   }
   if (!OVCPMayDumpMessage(msg.getCode()))
   {
      out.append(L"  ** fields not shown\n");
      return out;
   }
   for (const OVCPField &field : msg.fields())
   {
      out.appendFormattedString(L"  ** [%6u] %-11ls ", field.id, FieldTypeName(field.type));
      if (IsOpaqueValue(field))
         out.append(L"********");
      else
         AppendFieldValue(&out, msg, field);
      out.append(L"\n");
   }
   return out;
}

String OVCPDumpMessage(const OVCP_MESSAGE *msg, int version)
{
   // Raw messages are dumped as this process sends them, compressed or not.
   std::unique_ptr<OVCPMessage> decoded(OVCPMessage::deserialize(msg, ntohl(msg->size), version, UINT32_MAX));
   if (decoded == nullptr)
   {
      StringBuffer out;
      out.appendFormattedString(L"  ** undecodable message, code=0x%04X, size=%u\n", ntohs(msg->code), ntohl(msg->size));
      return out;
   }
   return OVCPDumpMessage(*decoded);
}
