// Requests only the server sends to agents: policy deployment and removal
// and an ad hoc web service request.
#include "ovcore-comm-agent-connection.h"
#include "ovcore-comm-agent-policy.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovstrmap.h>
#include <ovuuid.h>

#include <cwchar>

// Builds requests for an agent, sends them and turns the answers into error codes or a result
// structure. Each request takes a fresh id before sending, and the wait afterwards uses that id to
// pick out its own reply. Policy calls need just the completion code, while the web service call
// reads a whole reply message. A failed send is reported as a broken connection without waiting.
#define WEBSVC_HEADERS_BASE VID_LIST_BASE_2

// The caller fills in the policy fields beforehand; code, id and protocol version are overwritten
// here. The call blocks until the agent answers or the command timeout ends the wait.
uint32_t AgentConnectionEx::deployPolicy(OVCPMessage *msg)
{
   uint32_t requestId = generateRequestId();
   msg->setCode(CMD_DEPLOY_AGENT_POLICY);
   msg->setId(requestId);
   msg->setProtocolVersion(getProtocolVersion());
   if (!sendMessage(msg))
      return ERR_CONNECTION_BROKEN;
   return waitForRCC(requestId, getCommandTimeout());
}

uint32_t AgentConnectionEx::uninstallPolicy(const uuid &guid, const wchar_t *type, bool newTypeFormat)
{
   uint32_t requestId = generateRequestId();
   OVCPMessage msg(CMD_UNINSTALL_AGENT_POLICY, requestId, getProtocolVersion());
   if (newTypeFormat)
   {
      if (type != nullptr)
         msg.setField(VID_POLICY_TYPE, type);
   }
   else
   {
      // The older format knows types by number. A type without a number, or a null one, is left
      // out and the GUID alone names the policy.
      int32_t typeCode = AgentPolicyTypeCode(type);
      if (typeCode != 0)
         msg.setField(VID_POLICY_TYPE, typeCode);
   }
   msg.setField(VID_GUID, guid);
   if (!sendMessage(&msg))
      return ERR_CONNECTION_BROKEN;
   return waitForRCC(requestId, getCommandTimeout());
}

// The success flag is not touched here; WebServiceRequestResultOf is where it becomes true. The
// error text is cut to 255 characters.
static WebServiceCustomRequestResult FailedWebServiceRequest(uint32_t agentErrorCode)
{
   WebServiceCustomRequestResult result;
   result.agentErrorCode = agentErrorCode;
   wcsncpy(result.errorMessage, AgentErrorCodeToText(agentErrorCode), 255);
   return result;
}

static WebServiceCustomRequestResult WebServiceRequestResultOf(const OVCPMessage &reply)
{
   uint32_t rcc = reply.getFieldAsUInt32(VID_RCC);
   if (rcc != ERR_SUCCESS)
      return FailedWebServiceRequest(rcc);
   WebServiceCustomRequestResult result;
   // Success means that the agent carried out the request. The HTTP status is passed on
   // unexamined, so a 404 reported with ERR_SUCCESS still counts as success here.
   result.success = true;
   result.httpResponseCode = reply.getFieldAsUInt32(VID_WEBSVC_RESPONSE_CODE);
   result.document = reply.getFieldAsString(VID_WEBSVC_DOCUMENT);
   result.redirectUrl = reply.getFieldAsString(VID_REDIRECT_URL);
   reply.getFieldAsString(VID_REQUEST_DATA, result.errorMessage, 256);
   return result;
}

WebServiceCustomRequestResult
AgentConnectionEx::webServiceCustomRequest(HttpRequestMethod method, const wchar_t *url, uint32_t requestTimeout, const wchar_t *login,
                                           const wchar_t *password, WebServiceAuthType authType, const StringMap &headers, bool verifyCert,
                                           bool verifyHost, bool followLocation, uint32_t cacheRetentionTime, const wchar_t *data)
{
   // Checked before the message is built, so a refused password never reaches the channel.
   if (!canCarryPassword(password, L"Web service request"))
      return FailedWebServiceRequest(ERR_ENCRYPTION_REQUIRED);

   uint32_t requestId = generateRequestId();
   OVCPMessage msg(CMD_WEB_SERVICE_CUSTOM_REQUEST, requestId, getProtocolVersion());
   msg.setField(VID_URL, url);
   msg.setField(VID_HTTP_REQUEST_METHOD, static_cast<int16_t>(method));
   msg.setField(VID_TIMEOUT, static_cast<int32_t>(requestTimeout));
   msg.setField(VID_LOGIN_NAME, login);
   msg.setField(VID_PASSWORD, password);
   msg.setField(VID_AUTH_TYPE, static_cast<int16_t>(authType));
   msg.setField(VID_VERIFY_CERT, static_cast<int16_t>(verifyCert));
   msg.setField(VID_VERIFY_HOST, static_cast<int16_t>(verifyHost));
   msg.setField(VID_FOLLOW_LOCATION, static_cast<int16_t>(followLocation));
   msg.setField(VID_RETENTION_TIME, static_cast<int32_t>(cacheRetentionTime));
   msg.setField(VID_FORCE_PLAIN_TEXT_PARSER, static_cast<int16_t>(1));
   headers.fillMessage(&msg, WEBSVC_HEADERS_BASE, VID_NUM_HEADERS);
   msg.setField(VID_WEBSVC_RESPONSE, data); // carries the request body on the way out
   if (!sendMessage(&msg))
      return FailedWebServiceRequest(ERR_CONNECTION_BROKEN);

   // This wait uses the connection's command timeout; requestTimeout is merely passed to the
   // agent. The pointer owns the reply and frees it after the result has been copied out.
   std::unique_ptr<OVCPMessage> reply(waitForMessage(CMD_REQUEST_COMPLETED, requestId, getCommandTimeout()));
   if (reply == nullptr)
      return FailedWebServiceRequest(ERR_REQUEST_TIMEOUT);
   return WebServiceRequestResultOf(*reply);
}
