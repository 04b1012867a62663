// Web service definitions for script tests and a node at 127.0.0.1 whose agent is the test agent,
// which answers an ad hoc request with status 200, the URL as the document, the login as the
// redirect URL and "done" as the message, and refuses one to the host "refused". The definitions
// "Echo" (GET "http://example.test/%1?q=%2") and "Store" (PUT "http://example.test/store/%1" with
// request data {"default":true}) are registered; the agent node is the management node meanwhile.
#pragma once

#include "netobj-script-fixture.h"
#include "test-agent.h"

#include <ovsrv-web-service.h>

#include <cstdint>
#include <memory>
#include <string>

// Login "reader", a cache retention of 30 seconds and the header "X-Item: %1".
void RegisterTestWebService(const wchar_t *name, const wchar_t *url, HttpRequestMethod method, const wchar_t *requestData = L"");

class NodeWebServiceTest : public NetObjScriptTest
{
 protected:
   void SetUp() override;
   void TearDown() override;

   // A field of the last ad hoc request the agent received: "<none>" or -1 without one.
   std::wstring Sent(uint32_t field);
   int32_t SentInt(uint32_t field);
   // The value of a header the agent was sent, empty when it was not.
   std::wstring SentHeader(const wchar_t *name);

   TestAgent agent;
   std::shared_ptr<Node> agentNode;
   uint32_t managementNode = 0;
};
