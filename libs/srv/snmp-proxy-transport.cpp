// SNMP requests relayed by an agent: one CMD_SNMP_REQUEST per PDU sent.
#include "ovsrv-snmp-proxy-transport.h"
#include "ovsrv-agent-connection.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovlog.h>

#define DEBUG_TAG L"snmp.proxy"

SNMP_ProxyTransport::SNMP_ProxyTransport(const std::shared_ptr<AgentConnection> &connection, const InetAddress &address, uint16_t port)
    : m_agentConnection(connection), m_address(address), m_port(port)
{
   address.toString(m_addressText);
}

SNMP_ProxyTransport::~SNMP_ProxyTransport()
{
   delete m_response;
}

int SNMP_ProxyTransport::sendMessage(SNMP_PDU *pdu, uint32_t timeoutMs)
{
   BYTE *encoded = nullptr;
   size_t size = pdu->encode(&encoded, m_securityContext);
   if (size == 0)
   {
      MemFree(encoded);
      return -1;
   }

   OVCPMessage request(CMD_SNMP_REQUEST, m_waitForResponse ? 0 : m_agentConnection->generateRequestId(),
                       m_agentConnection->getProtocolVersion());
   request.setField(VID_IP_ADDRESS, m_address);
   request.setField(VID_PORT, m_port);
   request.setField(VID_PDU_SIZE, static_cast<uint32_t>(size));
   request.setField(VID_PDU, encoded, size);
   request.setField(VID_TIMEOUT, timeoutMs);
   MemFree(encoded);

   // A reply nobody read belongs to an earlier request.
   delete m_response;
   m_response = nullptr;
   if (!m_waitForResponse)
      return m_agentConnection->sendMessage(&request) ? 1 : -1;
   m_response = m_agentConnection->customRequestWithWork(&request, timeoutMs);
   if (m_response == nullptr)
   {
      ovlog_debug_tag(DEBUG_TAG, 7, L"SNMP_ProxyTransport::sendMessage(%ls): request timeout", m_addressText);
      return -1;
   }
   return 1;
}

int SNMP_ProxyTransport::readMessage(SNMP_PDU **pdu, uint32_t, struct sockaddr *sender, socklen_t *addrLength, SNMP_ContextFinder contextFinder)
{
   *pdu = nullptr;
   if (m_response == nullptr)
      return -1;
   std::unique_ptr<OVCPMessage> response(m_response);
   m_response = nullptr;

   uint32_t rcc = response->getFieldAsUInt32(VID_RCC);
   ovlog_debug_tag(DEBUG_TAG, 7, L"SNMP_ProxyTransport::readMessage(%ls): rcc=%u", m_addressText, rcc);
   if (rcc == ERR_REQUEST_TIMEOUT)
      return 0;
   if (rcc != ERR_SUCCESS)
      return -1;
   size_t size = 0;
   const BYTE *bytes = response->getBinaryFieldPtr(VID_PDU, &size);
   if (bytes == nullptr)
      return -1;

   useContextOf(contextFinder, sender, addrLength);
   auto message = new SNMP_PDU();
   if (!message->parse(bytes, size, m_securityContext))
   {
      delete message;
      return -1;
   }
   *pdu = message;
   return static_cast<int>(size);
}

// The device is the sender; a context the finder names for it is copied,
// since the finder keeps its own.
void SNMP_ProxyTransport::useContextOf(SNMP_ContextFinder contextFinder, struct sockaddr *sender, socklen_t *addrLength)
{
   SockAddrBuffer device;
   m_address.fillSockAddr(&device, m_port);
   socklen_t deviceLength = (device.sa.sa_family == AF_INET6) ? sizeof(device.sa6) : sizeof(device.sa4);
   if ((sender != nullptr) && (addrLength != nullptr) && (*addrLength >= deviceLength))
   {
      memcpy(sender, &device, deviceLength);
      *addrLength = deviceLength;
   }
   if (contextFinder == nullptr)
      return;
   SNMP_SecurityContext *context = contextFinder(&device.sa, deviceLength);
   if (context != nullptr)
      setSecurityContext(new SNMP_SecurityContext(*context));
}
