// The test agent's network service checks and reverse lookups. A service
// check answers status 0 and a response time of 12 ms for port 443 (other
// ports: status 3, no time). Reverse lookups know 127.0.0.1 as "localhost",
// give 10.0.0.9 an empty name and refuse every other address.
#include "test-agent.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovinetaddr.h>
#include <ovsrv-agent-errors.h>

static void TestAgentCheckService(TestAgentSession &session, OVCPMessage *request)
{
   bool open = request->getFieldAsUInt16(VID_IP_PORT) == 443;
   session.reply(*request, ERR_SUCCESS, [open](OVCPMessage &reply) {
      reply.setField(VID_SERVICE_STATUS, static_cast<uint32_t>(open ? 0 : 3));
      if (open)
         reply.setField(VID_RESPONSE_TIME, static_cast<uint32_t>(12));
   });
}
static TestAgentHandlerRegistration s_checkServiceHandler(CMD_CHECK_NETWORK_SERVICE, TestAgentCheckService);

static void TestAgentHostByAddr(TestAgentSession &session, OVCPMessage *request)
{
   InetAddress address = request->getFieldAsInetAddress(VID_IP_ADDRESS);
   const wchar_t *name = (address == InetAddress::LOOPBACK) ? L"localhost" : (address == InetAddress::parse(L"10.0.0.9")) ? L"" : nullptr;
   if (name == nullptr)
   {
      session.reply(*request, ERR_NO_SUCH_INSTANCE);
      return;
   }
   session.reply(*request, ERR_SUCCESS, [name](OVCPMessage &reply) { reply.setField(VID_NAME, name); });
}
static TestAgentHandlerRegistration s_hostByAddrHandler(CMD_GET_HOST_BY_ADDR, TestAgentHostByAddr);
