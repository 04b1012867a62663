// The test agent's web-service queries, answered without fetching anything:
// a list query gets the path and the URL back as its two values, a
// parameter query maps each path to "value of " and the path. The URL
// "http://malformed/" is answered without the count field. Ad hoc requests
// are answered as below. An agent with the option "web.fetch" makes both
// requests for real (test-agent-web-fetch.cpp).
#include "test-agent-web-fetch.h"
#include "test-agent.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovsrv-agent-errors.h>
#include <ovstrlist.h>
#include <ovstrmap.h>

#include <string>

static void TestAgentQueryWebService(TestAgentSession &session, OVCPMessage *request)
{
   if (TestAgentFetchesWebServices(session))
      return TestAgentFetchWebServiceQuery(session, request);
   wchar_t url[256];
   request->getFieldAsString(VID_URL, url, 256);
   StringList paths(*request, 0x10000000, VID_NUM_PARAMETERS);
   bool isList = request->getFieldAsInt16(VID_WEBSVC_REQUEST_TYPE) == 1;
   bool malformed = std::wstring(url) == L"http://malformed/";
   bool empty = std::wstring(url) == L"http://empty/";
   session.reply(*request, ERR_SUCCESS, [&](OVCPMessage &reply) {
      if (malformed)
         return;
      if (isList)
      {
         StringList values;
         values.add(paths.get(0));
         values.add(url);
         values.fillMessage(&reply, 0x10000000, VID_NUM_ELEMENTS);
         return;
      }
      StringMap values;
      for (int i = 0; !empty && (i < paths.size()); i++)
         values.set(paths.get(i), (std::wstring(L"value of ") + paths.get(i)).c_str());
      values.fillMessage(&reply, 0x10000000, VID_NUM_PARAMETERS);
   });
}
static TestAgentHandlerRegistration s_webServiceHandler(CMD_QUERY_WEB_SERVICE, TestAgentQueryWebService);

// An ad hoc request is answered with status 200, the URL as the document,
// the login as the redirect URL (none without a login) and "done" as the
// message; one to the host "refused" is refused as access denied.
static void TestAgentWebServiceCustomRequest(TestAgentSession &session, OVCPMessage *request)
{
   if (TestAgentFetchesWebServices(session))
      return TestAgentFetchWebServiceDocument(session, request);
   wchar_t url[256], login[64];
   request->getFieldAsString(VID_URL, url, 256);
   request->getFieldAsString(VID_LOGIN_NAME, login, 64);
   if (std::wstring(url).rfind(L"http://refused/", 0) == 0)
   {
      session.reply(*request, ERR_ACCESS_DENIED);
      return;
   }
   session.reply(*request, ERR_SUCCESS, [&](OVCPMessage &reply) {
      reply.setField(VID_WEBSVC_RESPONSE_CODE, static_cast<uint32_t>(200));
      reply.setField(VID_WEBSVC_DOCUMENT, url);
      if (login[0] != 0)
         reply.setField(VID_REDIRECT_URL, login);
      reply.setField(VID_REQUEST_DATA, L"done");
   });
}
static TestAgentHandlerRegistration s_webServiceCustomHandler(CMD_WEB_SERVICE_CUSTOM_REQUEST, TestAgentWebServiceCustomRequest);
