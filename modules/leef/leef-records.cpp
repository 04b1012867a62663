// The events made from the server's audit records and from the audit
// records an agent sends in its message 206, one event per record.
#include "leef.h"

#include <ovcore-objects-classes.h>
#include <ovcore-objects-lookup.h>
#include <ovcore-objects-netobj.h>
#include <ovcore-security-users.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovunicode-string.h>

#include <algorithm>

namespace
{
// Where the records of an agent's message begin, and the fields of each.
constexpr uint32_t AGENT_RECORD_BASE = 0x10000000;
// Distance between the first fields of two records: record 0 starts at 0x10000000, record 2 at
// 0x10000800. The field numbers below are offsets from a record's start.
constexpr uint32_t AGENT_RECORD_SIZE = 1024;
constexpr uint32_t AGENT_RECORD_TIME = 0;
constexpr uint32_t AGENT_RECORD_SUCCESS = 1;
constexpr uint32_t AGENT_RECORD_USER = 2;
constexpr uint32_t AGENT_RECORD_WORKSTATION = 3;
constexpr uint32_t AGENT_RECORD_DESCRIPTION = 4;
constexpr uint32_t AGENT_RECORD_PAIR_COUNT = 9;
// Pair i has its name at offset 10 + 2i and its value right after it, so the last of the 507
// possible pairs ends at offset 1023.
constexpr uint32_t AGENT_RECORD_PAIRS = 10;
// The pairs that fit in one record's block of fields.
constexpr uint32_t AGENT_RECORD_MAX_PAIRS = (AGENT_RECORD_SIZE - AGENT_RECORD_PAIRS) / 2;

// An unknown object gives an empty string, which callers must handle: one falls back to the
// configured host name, the other leaves the attribute out.
std::string ObjectName(uint32_t objectId, int objectClass)
{
   std::shared_ptr<NetObj> object = FindObjectById(objectId, objectClass);
   return (object != nullptr) ? WideToUTF8(object->getName()) : std::string();
}

// A text field of at most 255 bytes; empty when absent.
std::string TextField(const OVCPMessage &message, uint32_t fieldId)
{
   // Zero-filled so that an absent field reads as an empty string.
   char buffer[256] = {};
   if (message.isFieldExist(fieldId))
      message.getFieldAsUtf8String(fieldId, buffer, sizeof(buffer));
   return buffer;
}

// The fallback also replaces a field that is present but empty. The buffer has room for 31 bytes
// and the terminator.
std::string FieldOr(const OVCPMessage &message, uint32_t fieldId, const std::string &fallback)
{
   char buffer[32] = {};
   if (message.isFieldExist(fieldId))
      message.getFieldAsUtf8String(fieldId, buffer, sizeof(buffer));
   return (buffer[0] != 0) ? buffer : fallback;
}

std::string AgentRecord(const OVCPMessage &message, uint32_t base, const LeefEvent &common, time_t now)
{
   const LeefSettings &settings = GetLeefSettings();
   // Works on a copy, so the time, result and description of one record do not carry over to the
   // next.
   LeefEvent event = common;
   time_t recordTime = message.getFieldAsTime(base + AGENT_RECORD_TIME);
   // A time of 0 counts as not given. The record time becomes devTime, while the syslog header has
   // the sending side's now.
   event.recordTime = (recordTime != 0) ? recordTime : now;
   event.success = message.getFieldAsBoolean(base + AGENT_RECORD_SUCCESS);
   event.description = TextField(message, base + AGENT_RECORD_DESCRIPTION);
   // The constructor writes the header, devTime, result and description at once, so the event must
   // be complete by this point; later changes to it would not reach the text.
   LeefEventText text(settings, event, now);
   std::string user = TextField(message, base + AGENT_RECORD_USER);
   if (!user.empty())
      text.append("usrName", user);
   std::string workstation = TextField(message, base + AGENT_RECORD_WORKSTATION);
   if (!workstation.empty())
      text.append("identSrc", workstation);
   // The count comes from the message. Without the cap, a count above 507 would read on into the
   // fields of the next record.
   uint32_t pairs = std::min(message.getFieldAsUInt32(base + AGENT_RECORD_PAIR_COUNT), AGENT_RECORD_MAX_PAIRS);
   for (uint32_t i = 0, fieldId = base + AGENT_RECORD_PAIRS; i < pairs; i++, fieldId += 2)
   {
      std::string name = TextField(message, fieldId);
      std::string value = TextField(message, fieldId + 1);
      // A pair lacking its name or value is skipped, and the following pairs keep their positions.
      // The name is the agent's own text; append escapes it, so "a=b" is written as "a\=b".
      if (!name.empty() && !value.empty())
         text.append(name, value);
   }
   return std::move(text.text());
}
} // namespace

void OnLeefAuditRecord(const wchar_t *, bool isSuccess, uint32_t userId, const wchar_t *workstation, uint32_t, uint32_t objectId,
                       const wchar_t *, const wchar_t *, char, const wchar_t *text)
{
   const LeefSettings &settings = GetLeefSettings();
   time_t now = time(nullptr);
   // Filled by position, so the order must follow the members of LeefEvent. The record time is the
   // moment of this call.
   LeefEvent event{settings.hostName, settings.vendor, settings.product, settings.version, now, isSuccess, WideToUTF8(text)};
   LeefEventText record(settings, event, now);
   wchar_t userName[64];
   if (*ResolveUserId(userId, userName, false) != 0)
      record.append("usrName", WideToUTF8(userName));
   if ((workstation != nullptr) && (*workstation != 0))
      record.append("identSrc", WideToUTF8(workstation));
   // Id 0 stands for no object; an id that finds no object leaves the attribute out as well.
   if (objectId != 0)
   {
      std::string name = ObjectName(objectId, -1);
      if (!name.empty())
         record.append("object", name);
   }
   // Added last, after the attributes above, and not as a name and value pair.
   record.appendRaw(settings.extraData);
   QueueLeefRecord(std::move(record.text()));
}

// False means that the message has another code and was left alone. True is returned even when it
// holds no records.
bool ProcessLeefAgentMessage(OVCPMessage *message, uint32_t nodeId)
{
   if (message->getCode() != LEEF_AGENT_AUDIT_MESSAGE)
      return false;
   const LeefSettings &settings = GetLeefSettings();
   time_t now = time(nullptr);
   LeefEvent common;
   // Events carry the name of the node the agent runs on; the configured host name is used if the
   // node is not found or has no name.
   common.hostName = ObjectName(nodeId, OBJECT_NODE);
   if (common.hostName.empty())
      common.hostName = settings.hostName;
   common.vendor = FieldOr(*message, VID_VENDOR, settings.vendor);
   common.product = FieldOr(*message, VID_PRODUCT_NAME, settings.product);
   common.version = FieldOr(*message, VID_PRODUCT_VERSION, settings.version);
   // A count of 0 queues nothing.
   int count = ReadListCount(*message, VID_NUM_ELEMENTS);
   for (int i = 0; i < count; i++)
      QueueLeefRecord(AgentRecord(*message, AGENT_RECORD_BASE + static_cast<uint32_t>(i) * AGENT_RECORD_SIZE, common, now));
   return true;
}
