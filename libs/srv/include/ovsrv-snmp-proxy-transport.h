// SNMP to a device the server cannot reach itself: every request goes to an
// agent over its agent connection, the agent exchanges it with the device and
// returns the device's reply. All SNMP code above the transport (requests
// with their retries, walks, device drivers) uses it like a UDP transport.
//
// Each sendMessage is one CMD_SNMP_REQUEST whose reply is kept until the
// following readMessage takes it, so a reply is read at most once.
//
// Thread-safety: one request at a time, as for every SNMP transport; the
// pending reply is a single slot filled and emptied on the caller's thread.
// Several transports may share one agent connection in parallel.
#pragma once

#include <ovsnmp-transport.h>

#include <memory>

class AgentConnection;
class OVCPMessage;

class SNMP_ProxyTransport : public SNMP_Transport
{
 public:
   // The connection is held for the transport's lifetime. The security
   // context starts as the default one; the caller sets the node's own.
   SNMP_ProxyTransport(const std::shared_ptr<AgentConnection> &connection, const InetAddress &address, uint16_t port);
   ~SNMP_ProxyTransport() override;

   // Takes the agent's reply to the last request; timeoutMs is not used, as
   // sendMessage already waited for the reply. 0 when the agent's own SNMP
   // exchange timed out. The sender is the device.
   int readMessage(SNMP_PDU **pdu, uint32_t timeoutMs, struct sockaddr *sender = nullptr, socklen_t *addrLength = nullptr,
                   SNMP_ContextFinder contextFinder = nullptr) override;
   // Hands the request to the agent and waits for its reply for the
   // connection's command time-out; timeoutMs goes to the agent unchanged
   // for its exchange with the device. 1 when the agent replied, else -1.
   int sendMessage(SNMP_PDU *pdu, uint32_t timeoutMs) override;
   InetAddress getPeerIpAddress() override { return m_address; }
   uint16_t getPort() override { return m_port; }
   bool isProxyTransport() override { return true; }
   // Off: sendMessage hands the PDU to the agent and returns at once, for
   // answers to a device (an inform's response, a discovery report) that
   // expect nothing back; readMessage then has nothing to read.
   void setWaitForResponse(bool wait) { m_waitForResponse = wait; }

 private:
   void useContextOf(SNMP_ContextFinder contextFinder, struct sockaddr *sender, socklen_t *addrLength);

   std::shared_ptr<AgentConnection> m_agentConnection;
   OVCPMessage *m_response = nullptr;
   InetAddress m_address;
   uint16_t m_port;
   wchar_t m_addressText[64];
   bool m_waitForResponse = true;
};
