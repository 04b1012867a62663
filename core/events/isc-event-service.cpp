// The event forwarding service of the inter-server listener: an event
// another server forwarded is posted here as if it had happened here.
#include "isc-listener.h"

#include "ovcore-events-builder.h"
#include "ovcore-events-event.h"
#include "ovcore-events-templates.h"
#include "ovcore-objects-lookup-address.h"
#include "ovcore-objects-lookup.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovlog.h>
#include <ovsrv-isc.h>

namespace
{
#define ISC_EF_DEBUG_TAG L"isc.ef"

constexpr size_t MAX_FORWARDED_EVENT_NAME = 128;

uint32_t SourceObjectId(const OVCPMessage &request)
{
   uint32_t objectId = request.getFieldAsUInt32(VID_OBJECT_ID);
   if (objectId != 0)
      return (FindObjectById(objectId) != nullptr) ? objectId : 0;
   return FindNodeIdByIP(0, request.getFieldAsInetAddress(VID_IP_ADDRESS));
}

uint32_t EventCode(const OVCPMessage &request)
{
   wchar_t name[MAX_FORWARDED_EVENT_NAME] = L"";
   request.getFieldAsString(VID_EVENT_NAME, name, MAX_FORWARDED_EVENT_NAME);
   if (name[0] == 0)
   {
      uint32_t code = request.getFieldAsUInt32(VID_EVENT_CODE);
      ovlog_debug_tag(ISC_EF_DEBUG_TAG, 5, L"Event specified by code (%u)", code);
      return code;
   }
   ovlog_debug_tag(ISC_EF_DEBUG_TAG, 5, L"Event specified by name (%ls)", name);
   std::shared_ptr<EventTemplate> eventTemplate = FindEventTemplate(name);
   if (eventTemplate == nullptr)
   {
      ovlog_debug_tag(ISC_EF_DEBUG_TAG, 5, L"Event name %ls cannot be resolved", name);
      return 0;
   }
   ovlog_debug_tag(ISC_EF_DEBUG_TAG, 5, L"Event name %ls resolved to event code %u", name, eventTemplate->getCode());
   return eventTemplate->getCode();
}

uint32_t PostForwardedEvent(const OVCPMessage &request, const InetAddress &peer)
{
   ovlog_debug_tag(ISC_EF_DEBUG_TAG, 4, L"Event forwarding request from %ls", peer.toString().cstr());
   uint32_t sourceId = SourceObjectId(request);
   if (sourceId == 0)
      return ISC_ERR_OBJECT_NOT_FOUND;

   EventBuilder builder(EventCode(request), sourceId);
   builder.origin(EventOrigin::REMOTE_SERVER).params(request, 0x8000, VID_LIST_BASE, VID_NUM_ARGS);
   wchar_t *tags = request.getFieldAsString(VID_TAGS);
   if ((tags != nullptr) && (*tags != 0))
      builder.tags(tags);
   MemFree(tags);
   return builder.post() ? ISC_ERR_SUCCESS : ISC_ERR_EVENT_POST_FAILED;
}
} // namespace

bool ProcessEventForwardingRequest(uint16_t code, const OVCPMessage &request, OVCPMessage *reply, const InetAddress &peer)
{
   uint32_t rcc = (code == CMD_FORWARD_EVENT) ? PostForwardedEvent(request, peer) : static_cast<uint32_t>(ISC_ERR_NOT_IMPLEMENTED);
   reply->setField(VID_RCC, rcc);
   return false;
}
