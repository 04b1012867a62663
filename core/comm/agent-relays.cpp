// A Windows event record relayed by an agent, read from the agent's message with the time
// the server received it.
#include "ovcore-comm-agent-relays.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovsrv-agent-errors.h>


// Copies a relayed record out of the agent's message into strings the event owns. The message
// returns allocated text, which the helpers copy and free, turning a missing text into an empty
// string. The event carries two times, the server's clock at construction and the agent's own
// timestamp.
static std::wstring TextField(const OVCPMessage &msg, uint32_t fieldId)
{
   wchar_t *text = msg.getFieldAsString(fieldId);
   std::wstring result = (text != nullptr) ? text : L"";
   MemFree(text);
   return result;
}

static std::string Utf8Field(const OVCPMessage &msg, uint32_t fieldId)
{
   char *text = msg.getFieldAsUtf8String(fieldId);
   std::string result = (text != nullptr) ? text : "";
   MemFree(text);
   return result;
}

WindowsEvent::WindowsEvent(uint32_t nodeId, int32_t zoneUIN, const OVCPMessage &msg)
    : m_timestamp(time(nullptr)), m_nodeId(nodeId), m_zoneUIN(zoneUIN), m_originTimestamp(msg.getFieldAsTime(VID_TIMESTAMP)),
      m_severity(msg.getFieldAsInt32(VID_SEVERITY)), m_eventCode(msg.getFieldAsInt32(VID_EVENT_CODE)),
      m_message(TextField(msg, VID_MESSAGE)), m_rawData(Utf8Field(msg, VID_RAW_DATA))
{
   // These two go into fixed buffers, so longer names are cut to fit 64 and 128 characters
   // including the terminator.
   msg.getFieldAsString(VID_LOG_NAME, m_logName, 64);
   msg.getFieldAsString(VID_EVENT_SOURCE, m_eventSource, 128);
}
