// A client's ad hoc HTTP request, sent through the web service proxy of a
// monitored object and answered from the client pool once the agent replies.
#include "dc-request-object.h"

#include "ovcore-comm-agent-connection.h"
#include "ovcore-datacoll-target.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-classes.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects-macros.h"
#include "ovcore-sessions.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovheap.h>
#include <ovrcc.h>
#include <ovsrv-web-service.h>
#include <ovstrmap.h>
#include <ovthreadpool.h>

#include <memory>
#include <wchar.h>

namespace
{
// Headers come in pairs: header k has its name at this base plus 2k and its value one field later.
// The third header (k = 2) is at 0x20000004 and 0x20000005.
constexpr uint32_t REQUEST_HEADERS_BASE = 0x20000000;
// Bits of VID_FLAGS. A value of 0x09 verifies the certificate and follows redirects but leaves the
// host check off.
constexpr uint32_t OPTION_VERIFY_CERTIFICATE = 0x01;
constexpr uint32_t OPTION_VERIFY_HOST = 0x02;
constexpr uint32_t OPTION_FOLLOW_LOCATION = 0x08;

// Holds all that the pool task needs, copied out of the request, because the task can run after
// queryWebService has returned.
struct WebServiceQuery
{
   // A plain pointer that does not keep the session alive; the pending request count is held from
   // before the task is queued until its last step.
   ClientSession *session;
   uint32_t requestId;
   // Shared ownership keeps the proxy node alive until the task is done.
   std::shared_ptr<Node> proxy;
   HttpRequestMethod method;
   WebServiceAuthType authType;
   uint32_t timeout;
   String url;
   String login;
   String password;
   String body;
   StringMap headers;
   bool verifyCertificate;
   bool verifyHost;
   bool followLocation;
};

String FieldText(const OVCPMessage &msg, uint32_t fieldId)
{
   wchar_t *text = msg.getFieldAsString(fieldId);
   String result((text != nullptr) ? text : L"");
   MemFree(text);
   return result;
}

// Expands macros in the context of the object and the user. It is applied to the URL and the
// header values; header names, login, password and body go out as the client sent them.
String Expanded(const String &text, const std::shared_ptr<NetObj> &object, const wchar_t *userName)
{
   return String(ExpandText(text.cstr(), object, nullptr, nullptr, nullptr, userName, nullptr, nullptr, nullptr, nullptr));
}

// The agent would read other schemes too, "file:" among them: its own
// host's files for anyone allowed to query a web service.
bool IsHttpUrl(const String &url)
{
   return !wcsncasecmp(url, L"http://", 7) || !wcsncasecmp(url, L"https://", 8);
}

// Runs on a client pool thread and sends one reply on every path. A missing agent connection and a
// failed request both give RCC_COMM_FAILURE, but only the latter adds an error text.
void WebServiceQueryTask(const std::shared_ptr<WebServiceQuery> &query)
{
   OVCPMessage reply(CMD_REQUEST_COMPLETED, query->requestId);
   std::shared_ptr<AgentConnectionEx> connection = query->proxy->acquireProxyConnection(WEB_SERVICE_PROXY);
   if (connection == nullptr)
   {
      reply.setField(VID_RCC, static_cast<uint32_t>(RCC_COMM_FAILURE));
   }
   else
   {
      WebServiceCustomRequestResult result = connection->webServiceCustomRequest(
          query->method, query->url, query->timeout, query->login, query->password, query->authType, query->headers,
          query->verifyCertificate, query->verifyHost, query->followLocation, 0, query->body);
      if (result.success)
      {
         reply.setField(VID_RCC, static_cast<uint32_t>(RCC_SUCCESS));
         reply.setField(VID_WEBSVC_RESPONSE_CODE, result.httpResponseCode);
         // A null document is sent as empty text, so the field is present in each successful
         // reply.
         reply.setField(VID_WEBSVC_DOCUMENT, (result.document != nullptr) ? result.document : L"");
      }
      else
      {
         reply.setField(VID_RCC, static_cast<uint32_t>(RCC_COMM_FAILURE));
         reply.setField(VID_REQUEST_DATA, result.errorMessage);
      }
      // The task owns both strings and frees them on success and failure alike. This happens
      // before the reply is sent, so the reply must not depend on these buffers.
      MemFree(result.document);
      MemFree(result.redirectUrl);
   }
   query->session->sendMessage(reply);
   // Has to stay the last use of the session: from here on the count no longer covers this task.
   query->session->decPendingRequests();
}
} // namespace

void ClientSession::queryWebService(const OVCPMessage &request)
{
   std::shared_ptr<NetObj> object;
   // From here rcc carries the first failure through: each later step runs only while it is still
   // RCC_SUCCESS, and one reply reports it.
   uint32_t rcc = FindRequestObject(request, getUserId(), 0, IsDataCollectionTarget, &object);
   if ((rcc == RCC_SUCCESS) && !object->checkAccessRights(getUserId(), OBJECT_ACCESS_WEB_SERVICE_QUERY))
   {
      writeAuditLog(L"OBJECTS", false, object->getId(), L"Access denied on web service query");
      rcc = RCC_ACCESS_DENIED;
   }
   std::shared_ptr<Node> proxy;
   if (rcc == RCC_SUCCESS)
   {
      // The cast relies on the IsDataCollectionTarget filter in the lookup above, as the cast to
      // Node relies on the OBJECT_NODE class filter.
      uint32_t proxyId = std::static_pointer_cast<DataCollectionTarget>(object)->getEffectiveWebServiceProxy();
      proxy = std::static_pointer_cast<Node>(FindObjectById(proxyId, OBJECT_NODE));
      if (proxy == nullptr)
         rcc = RCC_COMM_FAILURE;
   }
   // Expanded before the scheme check, so the check sees the address that will really be requested
   // and a macro cannot bring in another scheme.
   String url = (rcc == RCC_SUCCESS) ? Expanded(FieldText(request, VID_URL), object, getLoginName()) : String();
   if ((rcc == RCC_SUCCESS) && !IsHttpUrl(url))
      rcc = RCC_INVALID_ARGUMENT;
   if (rcc != RCC_SUCCESS)
   {
      sendResult(request.getId(), rcc);
      return;
   }

   auto query = std::make_shared<WebServiceQuery>();
   query->session = this;
   query->requestId = request.getId();
   query->proxy = proxy;
   uint16_t method = request.getFieldAsUInt16(VID_HTTP_REQUEST_METHOD);
   // Numbers outside the accepted range fall back to 0 before the cast: method 4 stays 4, method 5
   // becomes 0. The authentication type below does the same above 6.
   query->method = static_cast<HttpRequestMethod>((method > 4) ? 0 : method);
   uint16_t authType = request.getFieldAsUInt16(VID_AUTH_TYPE);
   query->authType = static_cast<WebServiceAuthType>((authType > 6) ? 0 : authType);
   query->timeout = request.getFieldAsUInt32(VID_TIMEOUT);
   query->url = url;
   query->login = FieldText(request, VID_LOGIN_NAME);
   query->password = FieldText(request, VID_PASSWORD);
   query->body = FieldText(request, VID_WEBSVC_RESPONSE);
   int32_t headerCount = ReadListCount(request, VID_NUM_HEADERS);
   for (int32_t k = 0; k < headerCount; k++)
   {
      uint32_t fieldId = REQUEST_HEADERS_BASE + 2 * static_cast<uint32_t>(k);
      query->headers.set(FieldText(request, fieldId), Expanded(FieldText(request, fieldId + 1), object, getLoginName()));
   }
   uint32_t options = request.getFieldAsUInt32(VID_FLAGS);
   query->verifyCertificate = (options & OPTION_VERIFY_CERTIFICATE) != 0;
   query->verifyHost = (options & OPTION_VERIFY_HOST) != 0;
   query->followLocation = (options & OPTION_FOLLOW_LOCATION) != 0;

   // Counted before queueing, since the task may finish and count down before
   // ThreadPoolExecuteTask returns.
   incPendingRequests();
   ThreadPoolExecuteTask(g_clientThreadPool, [query] { WebServiceQueryTask(query); });
}
