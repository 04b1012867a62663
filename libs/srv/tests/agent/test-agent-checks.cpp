// The test agent's network service checks and reverse lookups. A service
// check answers status 0 and a response time of 12 ms for port 443 (other
// ports: status 3, no time); with the option "service.connect" set it
// connects to the address and TCP port instead, as an agent does: status 0
// with the time the connection took, or 3 when it is refused. Reverse
// lookups know 127.0.0.1 as "localhost", give 10.0.0.9 an empty name and
// refuse every other address.
#include "test-agent.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovinetaddr.h>
#include <ovsrv-agent-errors.h>

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

// Milliseconds the connection took; false when it failed.
static bool ConnectToService(const InetAddress &address, uint16_t port, uint32_t *elapsedMs)
{
   SockAddrBuffer sa;
   address.fillSockAddr(&sa, port);
   int s = socket(address.getFamily(), SOCK_STREAM | SOCK_CLOEXEC, 0);
   if (s < 0)
      return false;
   timeval timeout = {2, 0};
   setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
   auto start = std::chrono::steady_clock::now();
   bool connected = connect(s, &sa.sa, (address.getFamily() == AF_INET) ? sizeof(sa.sa4) : sizeof(sa.sa6)) == 0;
   close(s);
   *elapsedMs =
       static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
   return connected;
}

static void TestAgentCheckService(TestAgentSession &session, OVCPMessage *request)
{
   if (!session.config().option("service.connect").empty())
   {
      uint32_t elapsed = 0;
      bool live = (request->getFieldAsUInt16(VID_IP_PROTO) == 6) &&
                  ConnectToService(request->getFieldAsInetAddress(VID_IP_ADDRESS), request->getFieldAsUInt16(VID_IP_PORT), &elapsed);
      session.reply(*request, ERR_SUCCESS,
                    [live, elapsed](OVCPMessage &reply)
                    {
                       reply.setField(VID_SERVICE_STATUS, static_cast<uint32_t>(live ? 0 : 3));
                       if (live)
                          reply.setField(VID_RESPONSE_TIME, elapsed);
                    });
      return;
   }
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
