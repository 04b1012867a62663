// The test agent as a proxy agent: it connects to the agent the server names
// and from then on passes every byte through unchanged, both ways. With the
// option "proxyTargetPort" it connects to that port on 127.0.0.1 whatever
// agent is named, so a test can give the server an agent elsewhere on the
// network. With the option "proxyDropsSetup" set it drops the link
// instead of answering, which the server reports as error 941 (cannot
// connect to proxy agent).
#include "test-agent.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovinetaddr.h>
#include <ovsocket.h>
#include <ovsrv-agent-errors.h>

#include <string>

static const uint32_t TEST_AGENT_PROXY_CONNECT_TIMEOUT = 5000;

static void TestAgentSetupProxy(TestAgentSession &session, OVCPMessage *request)
{
   if (!session.config().option("proxyDropsSetup").empty())
   {
      session.close();
      return;
   }
   InetAddress target = request->getFieldAsInetAddress(VID_DESTINATION_ADDRESS);
   if (!target.isValid())
      target = request->getFieldAsInetAddress(VID_IP_ADDRESS);
   uint16_t port = request->getFieldAsUInt16(VID_AGENT_PORT);
   std::string targetPort = session.config().option("proxyTargetPort");
   if (!targetPort.empty())
   {
      target = InetAddress::LOOPBACK;
      port = static_cast<uint16_t>(std::stoi(targetPort));
   }
   SOCKET s = ConnectToHost(target, port, TEST_AGENT_PROXY_CONNECT_TIMEOUT);
   if (s == INVALID_SOCKET)
   {
      session.reply(*request, ERR_REMOTE_CONNECT_FAILED);
      return;
   }
   session.reply(*request, ERR_SUCCESS);
   session.startRelay(s);
}
static TestAgentHandlerRegistration s_proxyHandler(CMD_SETUP_PROXY_CONNECTION, TestAgentSetupProxy);
