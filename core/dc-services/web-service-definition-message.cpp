// The client message form of a web service definition: one record of a
// definition list, and the definition a client sends to be stored. The
// password only comes in: the record says whether there is one.
#include "ovcore-dc-services-websvc.h"
#include "ovcore-kernel-ids.h"
#include "web-service-fields.h"

#include <ovcp-fields.h>
#include <ovcp.h>

static String MessageString(const OVCPMessage &msg, uint32_t field)
{
   wchar_t *text = msg.getFieldAsString(field);
   String result(text != nullptr ? text : L"");
   MemFree(text);
   return result;
}

WebServiceDefinition::WebServiceDefinition(const OVCPMessage &msg)
    : id(msg.getFieldAsUInt32(VID_WEBSVC_ID)), guid(msg.getFieldAsGUID(VID_GUID)), name(MessageString(msg, VID_NAME)),
      description(MessageString(msg, VID_DESCRIPTION)), url(MessageString(msg, VID_URL)),
      httpRequestMethod(HttpRequestMethodOrGet(msg.getFieldAsInt16(VID_HTTP_REQUEST_METHOD))),
      requestData(MessageString(msg, VID_WEBSVC_RESPONSE)),
      authType(WebServiceAuthTypeOrNone(msg.getFieldAsInt16(VID_AUTH_TYPE))), login(MessageString(msg, VID_LOGIN_NAME)),
      password(MessageString(msg, VID_PASSWORD)), passwordGiven(msg.isFieldExist(VID_PASSWORD)), cacheRetentionTime(msg.getFieldAsUInt32(VID_RETENTION_TIME)),
      requestTimeout(msg.getFieldAsUInt32(VID_TIMEOUT)), flags(msg.getFieldAsUInt32(VID_FLAGS))
{
   if (id == 0)
      id = CreateUniqueId(IDG_WEBSVC_DEFINITION);
   if (guid.isNull())
      guid = uuid::generate();
   int count = ReadListCount(msg, VID_NUM_HEADERS);
   uint32_t fieldId = VID_LIST_BASE_2;
   for (int i = 0; i < count; i++, fieldId += 2)
   {
      String headerName = MessageString(msg, fieldId);
      if (!headerName.isEmpty())
         headers.set(headerName.cstr(), MessageString(msg, fieldId + 1).cstr());
   }
}

void WebServiceDefinition::fillMessage(OVCPMessage *msg) const
{
   msg->setField(VID_WEBSVC_ID, id);
   msg->setField(VID_GUID, guid);
   msg->setField(VID_NAME, name.cstr());
   msg->setField(VID_DESCRIPTION, description.cstr());
   msg->setField(VID_URL, url.cstr());
   msg->setField(VID_HTTP_REQUEST_METHOD, static_cast<int16_t>(httpRequestMethod));
   msg->setField(VID_WEBSVC_RESPONSE, requestData.cstr());
   msg->setField(VID_AUTH_TYPE, static_cast<int16_t>(authType));
   msg->setField(VID_LOGIN_NAME, login.cstr());
   msg->setField(VID_PASSWORD_IS_SET, static_cast<uint16_t>(password.isEmpty() ? 0 : 1));
   msg->setField(VID_RETENTION_TIME, cacheRetentionTime);
   msg->setField(VID_TIMEOUT, requestTimeout);
   msg->setField(VID_FLAGS, flags);
   msg->setField(VID_NUM_HEADERS, static_cast<int32_t>(headers.size()));
   uint32_t fieldId = VID_LIST_BASE_2;
   for (KeyValuePair<const wchar_t> header : headers)
   {
      msg->setField(fieldId++, header.key);
      msg->setField(fieldId++, header.value);
   }
}
