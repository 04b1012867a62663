// The node whose agent is the test agent and the web service definitions it is asked for.
#include "web-service-fixture.h"

#include <ovcore-dc-services-websvc.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-access-rights.h>
#include <ovcore-objects.h>

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovstrmap.h>

#include <csignal>

void RegisterTestWebService(const wchar_t *name, const wchar_t *url, HttpRequestMethod method, const wchar_t *requestData)
{
   auto definition = std::make_shared<WebServiceDefinition>();
   definition->name = name;
   definition->url = url;
   definition->httpRequestMethod = method;
   definition->requestData = requestData;
   definition->login = L"reader";
   // Reaches the agent as `VID_RETENTION_TIME` only when a script accepts a cached answer.
   definition->cacheRetentionTime = 30;
   definition->headers.set(L"X-Item", L"%1");
   RegisterWebServiceDefinition(definition);
}

void NodeWebServiceTest::SetUp()
{
   // Writing to a socket whose other end is closed raises SIGPIPE, which would end the whole test
   // process; ignored, the write just returns an error.
   signal(SIGPIPE, SIG_IGN);
   NetObjScriptTest::SetUp();
   // The agent starts before the node is set up, since the node needs the port it listens on.
   ASSERT_TRUE(agent.start());
   agentNode = Insert(std::make_shared<Node>(L"agent-node", Address(L"127.0.0.1"), 0));
   agentNode->setAgentPort(agent.port());
   agentNode->updateCapabilities(NC_IS_NATIVE_AGENT, true);
   // The operator gets every right and the viewer only read, so a script's user decides what it
   // may do with the node.
   agentNode->setUserAccess(s_operator, UINT64_MAX);
   agentNode->setUserAccess(s_viewer, OBJECT_ACCESS_READ);
   RegisterTestWebService(L"Echo", L"http://example.test/%1?q=%2", HttpRequestMethod::GET);
   RegisterTestWebService(L"Store", L"http://example.test/store/%1", HttpRequestMethod::PUT, L"{\"default\":true}");
   managementNode = g_dwMgmtNode;
   g_dwMgmtNode = agentNode->getId();
}

void NodeWebServiceTest::TearDown()
{
   // The management node's id is global, so it is put back before the base class clears up, and
   // the node reference is dropped before that too.
   g_dwMgmtNode = managementNode;
   agentNode.reset();
   NetObjScriptTest::TearDown();
   agent.stop();
}

std::wstring NodeWebServiceTest::Sent(uint32_t field)
{
   std::shared_ptr<OVCPMessage> sent = agent.lastReceived(CMD_WEB_SERVICE_CUSTOM_REQUEST);
   if (sent == nullptr)
      return L"<none>";
   wchar_t text[1024] = L"";
   sent->getFieldAsString(field, text, 1024);
   return text;
}

int32_t NodeWebServiceTest::SentInt(uint32_t field)
{
   std::shared_ptr<OVCPMessage> sent = agent.lastReceived(CMD_WEB_SERVICE_CUSTOM_REQUEST);
   return (sent != nullptr) ? sent->getFieldAsInt32(field) : -1;
}

// Rebuilds the header list from the message. No request and no such header both give an empty
// text, so a test should first check the method to know that something was sent.
std::wstring NodeWebServiceTest::SentHeader(const wchar_t *name)
{
   std::shared_ptr<OVCPMessage> sent = agent.lastReceived(CMD_WEB_SERVICE_CUSTOM_REQUEST);
   if (sent == nullptr)
      return L"";
   StringMap headers;
   headers.addAllFromMessage(*sent, VID_LIST_BASE_2, VID_NUM_HEADERS);
   const wchar_t *value = headers.get(name);
   return (value != nullptr) ? value : L"";
}
