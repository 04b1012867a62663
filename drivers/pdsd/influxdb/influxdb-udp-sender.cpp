// Delivery over UDP: one datagram per buffer, to an address that is a
// loopback or unicast host, never a group, broadcast or link-local one.
#include "influxdb-sender.h"

#include <ovinetaddr.h>
#include <ovlog.h>

// Opens a connected socket at construction and sends each buffer through it. A failed open or send
// leaves no socket, and send() then opens a new one once mayConnect allows it, asking for a retry
// until then.
#define DEBUG_TAG L"pdsdrv.influxdb"

UDPSender::UDPSender(const Config &config, const SenderTiming &timing) : InfluxDBSender(config, 8189, 64000, timing)
{
   // Notes the first attempt, so that after a failure send() waits out the reconnection interval.
   mayConnect();
   createSocket();
}

UDPSender::~UDPSender()
{
   // The thread may still be using the socket, so it ends before the socket is closed.
   stop();
   if (m_socket != INVALID_SOCKET)
      closesocket(m_socket);
}

static bool IsAcceptableTarget(const InetAddress &address)
{
   if (address.isLoopback())
      return true;
   if (!address.isValidUnicast())
      return false;
   // 0xE0000000 is where IPv4 multicast begins; this also covers the reserved range and the
   // broadcast address above it.
   if ((address.getFamily() == AF_INET) && (address.getAddressV4() >= 0xE0000000))
      return false;
   return !InetAddress::IPV4_LINK_LOCAL.contains(address) && !InetAddress::IPV6_LINK_LOCAL.contains(address);
}

void UDPSender::createSocket()
{
   InetAddress address = InetAddress::resolveHostName(m_hostName.c_str());
   if (!IsAcceptableTarget(address))
   {
      ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG, L"Invalid host name %ls", m_hostName.c_str());
      return;
   }
   m_socket = ConnectToHostUDP(address, static_cast<uint16_t>(m_port));
   if (m_socket == INVALID_SOCKET)
      ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG, L"Cannot create UDP socket");
}

DeliveryResult UDPSender::send(const char *text, size_t size)
{
   if (m_socket == INVALID_SOCKET)
   {
      if (!mayConnect())
         return DeliveryResult::RETRY;
      createSocket();
      if (m_socket == INVALID_SOCKET)
         return DeliveryResult::RETRY;
   }
   if (SendEx(m_socket, text, size, 0, nullptr, 60000) > 0)
      return DeliveryResult::DELIVERED;
   // Closing forces the next attempt to resolve the name again.
   closesocket(m_socket);
   m_socket = INVALID_SOCKET;
   return DeliveryResult::RETRY;
}
