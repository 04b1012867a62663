#include "ovcore-comm-agent-relays.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovsrv-agent-errors.h>

#include <mutex>

static std::mutex s_relayLock;
static std::vector<std::unique_ptr<WindowsEvent>> s_windowsEvents;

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
   msg.getFieldAsString(VID_LOG_NAME, m_logName, 64);
   msg.getFieldAsString(VID_EVENT_SOURCE, m_eventSource, 128);
}

void QueueWindowsEvent(WindowsEvent *event)
{
   std::lock_guard<std::mutex> guard(s_relayLock);
   s_windowsEvents.emplace_back(event);
}

std::vector<std::unique_ptr<WindowsEvent>> TakeQueuedWindowsEvents()
{
   std::lock_guard<std::mutex> guard(s_relayLock);
   std::vector<std::unique_ptr<WindowsEvent>> taken;
   taken.swap(s_windowsEvents);
   return taken;
}

void FindSshKeyById(uint32_t, OVCPMessage *msg)
{
   msg->setField(VID_RCC, static_cast<uint32_t>(ERR_INVALID_SSH_KEY));
}
