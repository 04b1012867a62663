// TCP line dialogues (ovsocket-connection.h).
#include <ovsocket-connection.h>

#include <ovinetaddr.h>
#include <ovtime.h>

#include <cstring>

SocketConnection *SocketConnection::createTCPConnection(const wchar_t *host, uint16_t port, uint32_t timeoutMs)
{
   InetAddress address = InetAddress::resolveHostName(host);
   if (!address.isValid())
      return nullptr;
   SOCKET s = ConnectToHost(address, port, timeoutMs);
   return (s != INVALID_SOCKET) ? new SocketConnection(s) : nullptr;
}

SocketConnection::~SocketConnection()
{
   disconnect();
   if (m_socket != INVALID_SOCKET)
      closesocket(m_socket);
}

bool SocketConnection::write(const char *data, size_t size)
{
   if (m_socket == INVALID_SOCKET || m_disconnected)
      return false;
   return SendEx(m_socket, data, size, 0, nullptr, 10000) == static_cast<ssize_t>(size);
}

bool SocketConnection::write(const char *text)
{
   return write(text, strlen(text));
}

bool SocketConnection::writeLine(const char *text)
{
   return write(text) && write("\r\n", 2);
}

bool SocketConnection::receiveMore(int64_t deadline)
{
   int64_t left = deadline - GetCurrentTimeMs();
   if (left <= 0 || m_socket == INVALID_SOCKET || m_disconnected)
      return false;
   char buffer[1024];
   ssize_t received = RecvEx(m_socket, buffer, sizeof(buffer), 0, static_cast<uint32_t>(left));
   if (received <= 0)
      return false;
   m_pending.append(buffer, static_cast<size_t>(received));
   return true;
}

bool SocketConnection::waitForData(const void *pattern, size_t size, uint32_t timeoutMs)
{
   std::string wanted(static_cast<const char *>(pattern), size);
   int64_t deadline = GetCurrentTimeMs() + timeoutMs;
   while (true)
   {
      size_t found = m_pending.find(wanted);
      if (found != std::string::npos)
      {
         m_pending.erase(0, found + size);
         return true;
      }
      if (!receiveMore(deadline))
         return false;
   }
}

bool SocketConnection::waitForText(const char *text, uint32_t timeoutMs)
{
   return waitForData(text, strlen(text), timeoutMs);
}

bool SocketConnection::readFully(void *buffer, size_t size, uint32_t timeoutMs)
{
   int64_t deadline = GetCurrentTimeMs() + timeoutMs;
   while (m_pending.size() < size)
   {
      if (!receiveMore(deadline))
         return false;
   }
   memcpy(buffer, m_pending.data(), size);
   m_pending.erase(0, size);
   return true;
}

void SocketConnection::disconnect()
{
   if (m_socket == INVALID_SOCKET || m_disconnected.exchange(true))
      return;
   shutdown(m_socket, SHUT_RDWR);
}
