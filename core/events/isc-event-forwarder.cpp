// Driver "isc": each event goes to another server's event forwarding
// service over a connection of its own.
#include "event-forwarder.h"

#include "ovcore-objects-netobj.h"
#include "ovcore-objects-classes.h"
#include "ovcore-objects-usable-address.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovlog.h>
#include <ovsrv-isc.h>

namespace
{
constexpr uint32_t FORWARD_REQUEST_ID = 1;
constexpr int FORWARD_PROTOCOL_VERSION = 5;
constexpr uint32_t REPLY_TIMEOUT = 10000;
constexpr size_t MAX_HOST_NAME = 255;

void FillForwardedEvent(OVCPMessage *msg, const Event &event, const std::shared_ptr<NetObj> &source)
{
   if ((source != nullptr) && (source->getObjectClass() == OBJECT_NODE))
      msg->setField(VID_IP_ADDRESS, source->getPrimaryIpAddress());
   msg->setField(VID_EVENT_CODE, event.getCode());
   msg->setField(VID_EVENT_NAME, event.getName());
   msg->setField(VID_TAGS, event.getTagsAsList());
   const EventParameters &parameters = event.getParameters();
   msg->setField(VID_NUM_ARGS, static_cast<int16_t>(parameters.size()));
   for (int i = 0; i < parameters.size(); i++)
   {
      msg->setField(0x8000 + i, parameters.getValue(i));
      msg->setField(VID_LIST_BASE + i, parameters.getName(i));
   }
}

class IscEventForwarderDriver : public EventForwarderDriver
{
   String m_hostName;
   uint16_t m_port;

 public:
   IscEventForwarderDriver(const wchar_t *hostName, uint16_t port) : m_hostName(String(hostName).left(MAX_HOST_NAME)), m_port(port) {}

   bool forward(const Event *event, const wchar_t *, const std::shared_ptr<NetObj> &source) override
   {
      InetAddress address = InetAddress::resolveHostName(m_hostName);
      if (!IsUsableUnicastAddress(address))
      {
         ovlog_debug_tag(EF_DEBUG_TAG, 2, L"ISC forwarder: host name %ls is invalid or cannot be resolved", m_hostName.cstr());
         return false;
      }

      DebugLogISC isc(address, m_port, L"isc", 6);
      uint32_t rcc = isc.connect(ISC_SERVICE_EVENT_FORWARDER, nullptr, false);
      if (rcc == ISC_ERR_SUCCESS)
      {
         OVCPMessage msg(CMD_FORWARD_EVENT, FORWARD_REQUEST_ID, FORWARD_PROTOCOL_VERSION);
         FillForwardedEvent(&msg, *event, source);
         rcc = isc.sendMessage(&msg) ? isc.waitForRCC(FORWARD_REQUEST_ID, REPLY_TIMEOUT) : ISC_ERR_CONNECTION_BROKEN;
         isc.disconnect();
      }
      if (rcc == ISC_ERR_SUCCESS)
         return true;
      ovlog_write_tag(OVLOG_WARNING, EF_DEBUG_TAG, L"Failed to forward event to server %ls (%ls)", m_hostName.cstr(),
                      ISCErrorCodeToText(rcc));
      return false;
   }
};
} // namespace

EventForwarderDriver *CreateIscEventForwarderDriver(json_t *configuration, uint16_t port)
{
   const char *hostName = json_string_value(json_object_get(configuration, "hostname"));
   if ((hostName == nullptr) || (*hostName == 0))
   {
      ovlog_write_tag(OVLOG_ERROR, EF_DEBUG_TAG, L"ISC event forwarder driver requires \"hostname\" in configuration");
      return nullptr;
   }
   return new IscEventForwarderDriver(String(hostName), port);
}
