// Work the agent does on the server's behalf from where it sits: probing
// a network service and looking up the name of an address.
#include "ovsrv-agent-connection.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>

#define NETWORK_SERVICE_CHECK_TIMEOUT 90000
#define IPPROTO_TCP_NUMBER            6

// By service type code: echo, SSH, POP3, SMTP, FTP, HTTP, HTTPS, Telnet;
// an unknown type probes like the first.
static uint16_t DefaultServicePort(int serviceType)
{
   static const uint16_t ports[] = { 7, 22, 110, 25, 21, 80, 443, 23 };
   return ((serviceType >= 0) && (serviceType < static_cast<int>(sizeof(ports) / sizeof(ports[0])))) ? ports[serviceType] : ports[0];
}

uint32_t AgentConnection::checkNetworkService(uint32_t *status, const InetAddress &address, int serviceType, uint16_t port, uint16_t proto,
                                              const wchar_t *request, const wchar_t *response, uint32_t *responseTime)
{
   OVCPMessage *msg = createRequest(CMD_CHECK_NETWORK_SERVICE);
   msg->setField(VID_IP_ADDRESS, address);
   msg->setField(VID_SERVICE_TYPE, static_cast<int16_t>(serviceType));
   msg->setField(VID_IP_PORT, static_cast<int16_t>((port != 0) ? port : DefaultServicePort(serviceType)));
   msg->setField(VID_IP_PROTO, static_cast<int16_t>((proto != 0) ? proto : IPPROTO_TCP_NUMBER));
   if (request != nullptr)
      msg->setField(VID_SERVICE_REQUEST, request);
   if (response != nullptr)
      msg->setField(VID_SERVICE_RESPONSE, response);
   OVCPMessage *reply;
   uint32_t rcc = executeRequest(msg, &reply, true, NETWORK_SERVICE_CHECK_TIMEOUT);
   delete msg;
   if (rcc != ERR_SUCCESS)
      return rcc;
   *status = reply->getFieldAsUInt32(VID_SERVICE_STATUS);
   if ((responseTime != nullptr) && reply->isFieldExist(VID_RESPONSE_TIME))
      *responseTime = reply->getFieldAsUInt32(VID_RESPONSE_TIME);
   delete reply;
   return ERR_SUCCESS;
}

wchar_t *AgentConnection::getHostByAddr(const InetAddress &address, wchar_t *buffer, size_t size)
{
   OVCPMessage *msg = createRequest(CMD_GET_HOST_BY_ADDR);
   msg->setField(VID_IP_ADDRESS, address);
   OVCPMessage *reply;
   uint32_t rcc = executeRequest(msg, &reply, false);
   delete msg;
   if (rcc != ERR_SUCCESS)
      return nullptr;
   wchar_t *name = (buffer != nullptr) ? reply->getFieldAsString(VID_NAME, buffer, size) : reply->getFieldAsString(VID_NAME);
   delete reply;
   if ((name != nullptr) && (*name == 0))
   {
      if (buffer == nullptr)
         MemFree(name);
      return nullptr;
   }
   return name;
}
