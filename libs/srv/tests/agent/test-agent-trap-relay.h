// The test agent as a trap receiver for the server, as an agent in a network
// the server cannot reach: every datagram that reaches its UDP port on
// 127.0.0.1 goes unparsed to the server in CMD_SNMP_TRAP with the sender's
// address and port, each under the next relay id (the message's request
// id). Answers the server sends back travel as SNMP requests of the agent.
// Loopback senders can name no node, so the relay may report them under
// another address, which the agent's SNMP requests then take back to
// loopback (the option "snmp.redirect.<address>").
//
// Thread-safety: the relay thread is the only reader of its socket.
#pragma once

#include <ovinetaddr.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <thread>

class TestAgentSession;

// One packet as relayed from source:port, under that relay id.
void RelaySnmpPacket(TestAgentSession &session, uint32_t relayId, const InetAddress &source, uint16_t port, const uint8_t *packet,
                     size_t size, int32_t zoneUIN);

class TestAgentTrapRelay
{
 public:
   // reportedSource: the address senders are reported under; invalid: their own.
   TestAgentTrapRelay(std::shared_ptr<TestAgentSession> session, uint32_t firstRelayId, const InetAddress &reportedSource);
   ~TestAgentTrapRelay();
   TestAgentTrapRelay(const TestAgentTrapRelay &) = delete;
   TestAgentTrapRelay &operator=(const TestAgentTrapRelay &) = delete;

   // Binds a free port; false when it cannot.
   bool start();
   uint16_t port() const { return m_port; }
   uint32_t relayedCount() const { return m_relayed.load(); }

 private:
   void run();

   std::shared_ptr<TestAgentSession> m_session;
   InetAddress m_reportedSource;
   std::atomic<uint32_t> m_nextRelayId;
   std::atomic<uint32_t> m_relayed{0};
   std::atomic<bool> m_stop{false};
   int m_socket = -1;
   uint16_t m_port = 0;
   std::thread m_thread;
};
