// SNMP transports: how a PDU reaches a device and how its answer comes back.
//
// SNMP_Transport is the abstract base. Its I/O goes through exactly two
// virtual operations, readMessage and sendMessage, so that a transport that
// relays through something else (a proxy reaching the device through an
// agent) only replaces those two. Everything above them is non-virtual and
// shared: doRequest (time-out, retries, SNMPv3 engine discovery and
// time-window resynchronisation) and sendTrap.
//
// SNMP_UDPTransport talks UDP, either on a socket of its own that it
// connects to one peer, or through a listener's socket that it does not own
// (the trap receiver answers informs that way).
//
// Ownership: a transport owns its security context (setSecurityContext takes
// it over, the old one is deleted). doRequest hands the response PDU to the
// caller. A transport serves one request at a time: it is not thread-safe,
// and threads that share a device use a transport each.
#pragma once
#include <ovinetaddr.h>
#include <ovsocket.h>
#include "ovsnmp-codes.h"
#include "ovsnmp-pdu.h"
#include "ovsnmp-security.h"
#include <memory>
#include <vector>

class SNMP_BerWriter;
class SNMP_ReadAhead;

// Given the sender of a datagram, the security context to decode it with
// (owned by whoever returns it; the transport takes a copy as its own
// security context), or null for the transport's own context.
typedef SNMP_SecurityContext *(*SNMP_ContextFinder)(struct sockaddr *sender, socklen_t addrLength);

class SNMP_Transport
{
 public:
   SNMP_Transport();
   virtual ~SNMP_Transport();
   SNMP_Transport(const SNMP_Transport &) = delete;
   SNMP_Transport &operator=(const SNMP_Transport &) = delete;

   // Waits up to timeoutMs for one message and decodes it with the context
   // the finder names for its sender (the transport's own without a finder).
   // Returns the datagram length with *pdu set (the caller owns it), 0 on
   // time-out, -1 on failure, -2 when the peer refused the datagram (a
   // connected socket learns that at once); a datagram that does not decode
   // gives -1 and a null *pdu. The sender's address is stored when sender is not null.
   virtual int readMessage(SNMP_PDU **pdu, uint32_t timeoutMs, struct sockaddr *sender = nullptr, socklen_t *addrLength = nullptr,
                           SNMP_ContextFinder contextFinder = nullptr) = 0;
   // Encodes the PDU with the transport's security context and sends it.
   // Returns 1 when sent, -1 on failure. timeoutMs bounds the send only.
   virtual int sendMessage(SNMP_PDU *pdu, uint32_t timeoutMs) = 0;
   virtual InetAddress getPeerIpAddress() = 0;
   virtual uint16_t getPort() = 0;
   virtual bool isProxyTransport() = 0;

   // Sends the request and waits for its response: up to numRetries + 1
   // sends, each waiting timeoutMs (0 and -1 take the library defaults).
   // For SNMPv3 it discovers the agent's engine first when the context has
   // none, and resynchronises once when the agent reports the engine ID or
   // the time window as wrong; when the engine ID changed, a context engine
   // that was the agent's old engine becomes the new one. Returns a result
   // code (0 = success, then *response is set and owned by the caller).
   uint32_t doRequest(SNMP_PDU *request, SNMP_PDU **response, uint32_t timeoutMs = 0, int numRetries = -1);
   // Sends a notification. An INFORM is a request (answered, retried); a
   // trap is sent once. Returns a result code.
   uint32_t sendTrap(SNMP_PDU *trap, uint32_t timeoutMs = 0, int numRetries = -1);

   // Reads the objects ahead, at most perRequest a GET (ovsnmp-read-ahead.h):
   // until the next read-ahead or clearReadAhead, doRequest answers a GET
   // whose every object was read from those answers, without a round trip.
   void readAhead(const std::vector<SNMP_ObjectId> &objects, size_t perRequest);
   void clearReadAhead();

   // Takes ownership of the context; null installs an empty community context.
   void setSecurityContext(SNMP_SecurityContext *context);
   SNMP_SecurityContext *getSecurityContext() { return m_securityContext; }

   SNMP_Version getSnmpVersion() const { return m_snmpVersion; }
   void setSnmpVersion(SNMP_Version version) { m_snmpVersion = version; }
   // The code page the agent's texts are read in; empty: the reader's
   // default. At most 15 bytes are kept.
   const char *getCodepage() const { return m_codepage; }
   void setCodepage(const char *codepage);

   // Engines learned from the agent by discovery or reports, so that callers
   // can keep them and skip discovery next time (or reset them).
   const SNMP_Engine &getAuthoritativeEngine() const;
   const SNMP_Engine &getContextEngine() const { return m_contextEngine; }
   void setAuthoritativeEngine(const SNMP_Engine &engine);
   void setContextEngine(const SNMP_Engine &engine) { m_contextEngine = engine; }
   // Forgets the learned engines; the next v3 request discovers again.
   void resetEngines();

 protected:
   SNMP_SecurityContext *m_securityContext;
   SNMP_Engine m_contextEngine;
   SNMP_Version m_snmpVersion;
   char m_codepage[16] = "";
   std::unique_ptr<SNMP_ReadAhead> m_readAhead;

 private:
   uint32_t discoverEngine(uint32_t timeoutMs, int numRetries);
   uint32_t exchange(SNMP_PDU *request, SNMP_PDU **response, uint32_t timeoutMs, int numRetries);
   uint32_t awaitResponse(SNMP_PDU *request, SNMP_PDU **response, uint32_t timeoutMs);
   uint32_t checkReport(SNMP_PDU *report, bool *resendable);
   void prepareRequest(SNMP_PDU *request);
};

class SNMP_UDPTransport : public SNMP_Transport
{
 public:
   // No socket yet: createUDPTransport opens one.
   SNMP_UDPTransport();
   // Sends and receives through a socket that stays the caller's (a
   // listener's); replies go to the peer given by setPeer or to the sender
   // of the last message read.
   explicit SNMP_UDPTransport(SOCKET listenerSocket, size_t receiveBufferSize = 65507);
   ~SNMP_UDPTransport() override;

   // Opens a socket of our own connected to the host (a name or address
   // text, looked up) and port. Returns a result code: SNMP_ERR_HOSTNAME
   // when the name does not resolve, SNMP_ERR_SOCKET when the socket fails.
   uint32_t createUDPTransport(const wchar_t *hostName, uint16_t port = 161);
   uint32_t createUDPTransport(const InetAddress &address, uint16_t port = 161);

   int readMessage(SNMP_PDU **pdu, uint32_t timeoutMs, struct sockaddr *sender = nullptr, socklen_t *addrLength = nullptr,
                   SNMP_ContextFinder contextFinder = nullptr) override;
   int sendMessage(SNMP_PDU *pdu, uint32_t timeoutMs) override;
   InetAddress getPeerIpAddress() override;
   uint16_t getPort() override;
   bool isProxyTransport() override { return false; }

   void setPeer(const struct sockaddr *address, socklen_t length);
   SOCKET getSocket() const { return m_socket; }

 private:
   bool awaitDatagram(uint32_t timeoutMs, int *flags);
   ssize_t receiveDatagram(uint32_t timeoutMs, struct sockaddr *sender, socklen_t *addrLength);

   SOCKET m_socket;
   bool m_ownsSocket;
   bool m_connected;
   SockAddrBuffer m_peer;
   socklen_t m_peerLength;
   uint8_t *m_buffer;
   size_t m_bufferSize;
   uint32_t m_receiveTimeout; // of our own socket, 0 while not set
   SNMP_BerWriter *m_writer; // reused for every message sent, so sending does not allocate
};
