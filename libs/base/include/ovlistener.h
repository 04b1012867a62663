// Listeners on IPv4 and IPv6: one for stream sockets that hands every
// accepted connection to its subclass, one for datagram sockets that tells
// its subclass which socket has a datagram waiting.
//
// The subclass says when to stop (isStopRequested, tested at least once a
// second) and what to do with a connection (onNewConnection, which owns the
// socket it is given). mainLoop runs on the caller's thread; the listening
// sockets belong to the listener and are closed by shutdown or destruction.
// The IPv6 socket never takes IPv4 connections, so both families can share
// one port.
#pragma once

#include "ovinetaddr.h"
#include "ovsocket.h"

enum class ConnectionHookResult
{
   KeepListening,
   StopListening
};

// What both listeners are configured with: the port, the families and the
// listen address.
class SocketListenerSettings
{
 public:
   // Empty, "*" or an address that does not parse listen on every address
   // of both families; an address listens on its own family only.
   void setListenAddress(const wchar_t *address);
   void setName(const wchar_t *name);

   // The port actually bound, useful when port 0 asked for any.
   uint16_t getBoundPort() const { return m_boundPort; }

 protected:
   SocketListenerSettings(uint16_t port, bool allowIPv4, bool allowIPv6) : m_port(port), m_allowIPv4(allowIPv4), m_allowIPv6(allowIPv6) {}

   uint16_t m_port;
   uint16_t m_boundPort = 0;
   bool m_allowIPv4;
   bool m_allowIPv6;
   InetAddress m_listenAddress;
   wchar_t m_name[64] = L"Unnamed";
};

class StreamSocketListener : public SocketListenerSettings
{
 public:
   StreamSocketListener(uint16_t port, bool allowIPv4, bool allowIPv6);
   virtual ~StreamSocketListener();

   StreamSocketListener(const StreamSocketListener &) = delete;
   StreamSocketListener &operator=(const StreamSocketListener &) = delete;

   // Binds and listens; false, with a log line, when no socket could.
   bool initialize();
   void mainLoop();
   void shutdown();

 protected:
   virtual bool isStopRequested() = 0;
   virtual bool isConnectionAllowed(const InetAddress &peer);
   virtual ConnectionHookResult onNewConnection(SOCKET s, const InetAddress &peer) = 0;

 private:
   SOCKET bindSocket(const InetAddress &address);
   bool acceptFrom(SOCKET listening);

   SOCKET m_socketV4 = INVALID_SOCKET;
   SOCKET m_socketV6 = INVALID_SOCKET;
};

// The datagram listener. Its sockets are listed in a fixed order (IPv4
// first) for the subclass to keep per-socket state by index; it reads the
// datagram itself in onDatagramReady, on the main loop's thread.
class GenericSocketListener : public SocketListenerSettings
{
 public:
   GenericSocketListener(uint16_t port, bool allowIPv4, bool allowIPv6);
   virtual ~GenericSocketListener();

   GenericSocketListener(const GenericSocketListener &) = delete;
   GenericSocketListener &operator=(const GenericSocketListener &) = delete;

   // Binds; false, with a log line, when no socket could.
   bool initialize();
   void mainLoop();
   void shutdown();

   size_t getSocketCount() const { return m_socketCount; }
   SOCKET getSocket(size_t index) const { return (index < m_socketCount) ? m_sockets[index] : INVALID_SOCKET; }

 protected:
   virtual bool isStopRequested() = 0;
   virtual void onDatagramReady(SOCKET s) = 0;

 private:
   SOCKET m_sockets[2] = {INVALID_SOCKET, INVALID_SOCKET};
   size_t m_socketCount = 0;
};
