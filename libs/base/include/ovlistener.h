// Listeners on IPv4 and IPv6 sockets of one port: a stream listener that
// hands every accepted connection to its subclass, and a datagram listener
// that tells its subclass when a socket has a datagram to read.
//
// The subclass says when to stop (isStopRequested, tested at least once a
// second) and what to do with a ready socket. mainLoop runs on the caller's
// thread; the listening sockets belong to the listener and are closed by
// shutdown or destruction. The IPv6 socket never takes IPv4 traffic, so
// both families can share one port.
#pragma once

#include "ovinetaddr.h"
#include "ovsocket.h"

enum class ConnectionHookResult
{
   KeepListening,
   StopListening
};

// What both listeners share: the sockets, their binding and the wait loop.
class SocketListener
{
 public:
   SocketListener(int socketType, uint16_t port, bool allowIPv4, bool allowIPv6);
   virtual ~SocketListener();

   SocketListener(const SocketListener &) = delete;
   SocketListener &operator=(const SocketListener &) = delete;

   // Empty, "*" or an address that does not parse listen on every address
   // of both families; an address listens on its own family only.
   void setListenAddress(const wchar_t *address);
   void setName(const wchar_t *name);
   // The receive buffer asked of the system for every socket, in bytes (the
   // system caps it at its own maximum); 0 keeps the system's default.
   // Takes effect at initialize.
   void setReceiveBufferSize(int bytes) { m_receiveBufferSize = bytes; }

   // Binds (and listens, for streams); false, with a log line, when no
   // socket could.
   bool initialize();
   void mainLoop();
   void shutdown();

   // The port actually bound, useful when port 0 asked for any.
   uint16_t getBoundPort() const { return m_boundPort; }

 protected:
   // The bound sockets, IPv4 first, for subclasses that keep a reader of
   // their own per socket.
   size_t getSocketCount() const;
   SOCKET getSocket(size_t index) const;

   virtual bool isStopRequested() = 0;
   // The socket can be read; false ends the main loop.
   virtual bool onSocketReady(SOCKET s) = 0;

 private:
   SOCKET bindSocket(const InetAddress &address);

   int m_socketType;
   uint16_t m_port;
   uint16_t m_boundPort = 0;
   bool m_allowIPv4;
   bool m_allowIPv6;
   int m_receiveBufferSize = 0;
   InetAddress m_listenAddress;
   wchar_t m_name[64] = L"Unnamed";
   SOCKET m_socketV4 = INVALID_SOCKET;
   SOCKET m_socketV6 = INVALID_SOCKET;
};

class StreamSocketListener : public SocketListener
{
 public:
   StreamSocketListener(uint16_t port, bool allowIPv4, bool allowIPv6) : SocketListener(SOCK_STREAM, port, allowIPv4, allowIPv6) {}

 protected:
   virtual bool isConnectionAllowed(const InetAddress &peer);
   // Owns the socket it is given.
   virtual ConnectionHookResult onNewConnection(SOCKET s, const InetAddress &peer) = 0;

 private:
   bool onSocketReady(SOCKET listening) override;
};

// The subclass reads the datagram itself (recvfrom on the socket it is
// given), so it chooses its buffer and learns the sender.
class GenericSocketListener : public SocketListener
{
 public:
   GenericSocketListener(uint16_t port, bool allowIPv4, bool allowIPv6) : SocketListener(SOCK_DGRAM, port, allowIPv4, allowIPv6) {}

 protected:
   virtual void onDatagramReady(SOCKET s) = 0;

 private:
   bool onSocketReady(SOCKET s) override
   {
      onDatagramReady(s);
      return true;
   }
};
