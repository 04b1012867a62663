// A listener for stream sockets on IPv4 and IPv6 that hands every accepted
// connection to its subclass.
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

class StreamSocketListener
{
 public:
   StreamSocketListener(uint16_t port, bool allowIPv4, bool allowIPv6);
   virtual ~StreamSocketListener();

   StreamSocketListener(const StreamSocketListener &) = delete;
   StreamSocketListener &operator=(const StreamSocketListener &) = delete;

   // Empty, "*" or an address that does not parse listen on every address
   // of both families; an address listens on its own family only.
   void setListenAddress(const wchar_t *address);
   void setName(const wchar_t *name);

   // Binds and listens; false, with a log line, when no socket could.
   bool initialize();
   void mainLoop();
   void shutdown();

   // The port actually bound, useful when port 0 asked for any.
   uint16_t getBoundPort() const { return m_boundPort; }

 protected:
   virtual bool isStopRequested() = 0;
   virtual bool isConnectionAllowed(const InetAddress &peer);
   virtual ConnectionHookResult onNewConnection(SOCKET s, const InetAddress &peer) = 0;

 private:
   SOCKET bindSocket(const InetAddress &address);
   bool acceptFrom(SOCKET listening);

   uint16_t m_port;
   uint16_t m_boundPort = 0;
   bool m_allowIPv4;
   bool m_allowIPv6;
   InetAddress m_listenAddress;
   wchar_t m_name[64] = L"Unnamed";
   SOCKET m_socketV4 = INVALID_SOCKET;
   SOCKET m_socketV6 = INVALID_SOCKET;
};
