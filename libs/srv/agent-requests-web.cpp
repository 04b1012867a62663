// Web services that the agent queries for the server: the agent fetches the
// document and hands back only the values the server asked for.
#include "ovsrv-agent-connection.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovstrlist.h>
#include <ovstrmap.h>

#define WEBSVC_VALUES_BASE  0x10000000
#define WEBSVC_HEADERS_BASE 0x20000000

uint32_t AgentConnection::queryWebService(WebServiceRequestType type, const wchar_t *url, HttpRequestMethod method, const wchar_t *requestData,
                                          uint32_t requestTimeout, uint32_t retentionTime, const wchar_t *login, const wchar_t *password,
                                          WebServiceAuthType authType, const StringMap &headers, const StringList &queries,
                                          bool verifyCertificate, bool verifyHost, bool followLocation, bool forcePlainTextParser,
                                          void *result)
{
   if (!canCarryPassword(password, L"Web service request"))
      return ERR_ENCRYPTION_REQUIRED;
   OVCPMessage *msg = createRequest(CMD_QUERY_WEB_SERVICE);
   msg->setField(VID_URL, url);
   msg->setField(VID_HTTP_REQUEST_METHOD, static_cast<int16_t>(method));
   msg->setField(VID_WEBSVC_RESPONSE, requestData); // carries the request body on the way out
   msg->setField(VID_TIMEOUT, static_cast<int32_t>(requestTimeout));
   msg->setField(VID_RETENTION_TIME, static_cast<int32_t>(retentionTime));
   msg->setField(VID_LOGIN_NAME, login);
   msg->setField(VID_PASSWORD, password);
   msg->setField(VID_AUTH_TYPE, static_cast<int16_t>(authType));
   msg->setField(VID_VERIFY_CERT, static_cast<int16_t>(verifyCertificate));
   msg->setField(VID_VERIFY_HOST, static_cast<int16_t>(verifyHost));
   msg->setField(VID_FOLLOW_LOCATION, static_cast<int16_t>(followLocation));
   msg->setField(VID_FORCE_PLAIN_TEXT_PARSER, static_cast<int16_t>(forcePlainTextParser));
   headers.fillMessage(msg, WEBSVC_HEADERS_BASE, VID_NUM_HEADERS);
   msg->setField(VID_WEBSVC_REQUEST_TYPE, static_cast<int16_t>(type));
   queries.fillMessage(msg, WEBSVC_VALUES_BASE, VID_NUM_PARAMETERS);
   OVCPMessage *reply;
   // The agent may take the request's own time-out to fetch the page.
   uint32_t rcc = executeRequest(msg, &reply, true, commandTimeoutWithWork(requestTimeout));
   delete msg;
   if (rcc != ERR_SUCCESS)
      return rcc;

   if ((type == WebServiceRequestType::LIST) && reply->isFieldExist(VID_NUM_ELEMENTS))
   {
      static_cast<StringList *>(result)->addAllFromMessage(*reply, WEBSVC_VALUES_BASE, VID_NUM_ELEMENTS);
   }
   else if ((type == WebServiceRequestType::PARAMETERS) && reply->isFieldExist(VID_NUM_PARAMETERS))
   {
      static_cast<StringMap *>(result)->addAllFromMessage(*reply, WEBSVC_VALUES_BASE, VID_NUM_PARAMETERS);
   }
   else
   {
      debugPrintf(4, L"Malformed response to CMD_QUERY_WEB_SERVICE");
      rcc = ERR_MALFORMED_RESPONSE;
   }
   delete reply;
   return rcc;
}

uint32_t AgentConnection::queryWebServiceList(const wchar_t *url, HttpRequestMethod method, const wchar_t *requestData, uint32_t requestTimeout,
                                              uint32_t retentionTime, const wchar_t *login, const wchar_t *password,
                                              WebServiceAuthType authType, const StringMap &headers, const wchar_t *path,
                                              bool verifyCertificate, bool verifyHost, bool followLocation, bool forcePlainTextParser,
                                              StringList *result)
{
   StringList queries;
   queries.add(path);
   return queryWebService(WebServiceRequestType::LIST, url, method, requestData, requestTimeout, retentionTime, login, password, authType,
                          headers, queries, verifyCertificate, verifyHost, followLocation, forcePlainTextParser, result);
}

uint32_t AgentConnection::queryWebServiceParameters(const wchar_t *url, HttpRequestMethod method, const wchar_t *requestData,
                                                    uint32_t requestTimeout, uint32_t retentionTime, const wchar_t *login,
                                                    const wchar_t *password, WebServiceAuthType authType, const StringMap &headers,
                                                    const StringList &parameters, bool verifyCertificate, bool verifyHost,
                                                    bool followLocation, bool forcePlainTextParser, StringMap *result)
{
   return queryWebService(WebServiceRequestType::PARAMETERS, url, method, requestData, requestTimeout, retentionTime, login, password,
                          authType, headers, parameters, verifyCertificate, verifyHost, followLocation, forcePlainTextParser, result);
}
