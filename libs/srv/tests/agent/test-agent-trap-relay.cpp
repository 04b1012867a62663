// The test agent as a trap relay: datagrams on its UDP port go unparsed to the server in
// CMD_SNMP_TRAP, each under the next relay id, with the sender or a reported source address.
#include "test-agent-trap-relay.h"
#include "test-agent.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovinetaddr.h>
#include <ovsocket.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

#define MAX_DATAGRAM 65507
// How often the relay thread looks whether it is to stop.
#define STOP_CHECK_MS 100

void RelaySnmpPacket(TestAgentSession &session, uint32_t relayId, const InetAddress &source, uint16_t port, const uint8_t *packet,
                     size_t size, int32_t zoneUIN)
{
   OVCPMessage msg(CMD_SNMP_TRAP, relayId);
   msg.setField(VID_IP_ADDRESS, source);
   msg.setField(VID_PORT, port);
   msg.setField(VID_PDU, packet, size);
   msg.setField(VID_ZONE_UIN, zoneUIN);
   session.sendMessage(&msg);
}

TestAgentTrapRelay::TestAgentTrapRelay(std::shared_ptr<TestAgentSession> session, uint32_t firstRelayId, const InetAddress &reportedSource)
    : m_session(std::move(session)), m_reportedSource(reportedSource), m_nextRelayId(firstRelayId)
{
}

TestAgentTrapRelay::~TestAgentTrapRelay()
{
   m_stop = true;
   if (m_thread.joinable())
      m_thread.join();
   if (m_socket != -1)
      close(m_socket);
}

bool TestAgentTrapRelay::start()
{
   m_socket = socket(AF_INET, SOCK_DGRAM, 0);
   if (m_socket == -1)
      return false;
   sockaddr_in address = {};
   address.sin_family = AF_INET;
   address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
   socklen_t length = sizeof(address);
   if ((bind(m_socket, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0) ||
       (getsockname(m_socket, reinterpret_cast<sockaddr *>(&address), &length) != 0))
      return false;
   m_port = ntohs(address.sin_port);
   m_thread = std::thread(&TestAgentTrapRelay::run, this);
   return true;
}

void TestAgentTrapRelay::run()
{
   std::vector<uint8_t> packet(MAX_DATAGRAM);
   while (!m_stop)
   {
      if (!SocketCanRead(m_socket, STOP_CHECK_MS))
         continue;
      sockaddr_in sender = {};
      socklen_t length = sizeof(sender);
      ssize_t size = recvfrom(m_socket, packet.data(), packet.size(), 0, reinterpret_cast<sockaddr *>(&sender), &length);
      if (size <= 0)
         continue;
      InetAddress source = m_reportedSource.isValid() ? m_reportedSource : InetAddress(ntohl(sender.sin_addr.s_addr));
      RelaySnmpPacket(*m_session, m_nextRelayId++, source, ntohs(sender.sin_port), packet.data(),
                      static_cast<size_t>(size), 0);
      m_relayed++;
   }
}
