// The listener of the local administration interface. It binds the loopback
// address only: the channel is unencrypted and meant for the server host.
#include "local-admin.h"

#include <ovcore-localadmin.h>
#include <ovlog.h>
#include <ovshutdown.h>
#include <ovthread.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

static constexpr uint16_t LOCAL_ADMIN_PORT = 21784;
// How often the accept loop looks at the shutdown flag.
static constexpr uint32_t SHUTDOWN_CHECK_INTERVAL_MS = 1000;

static SOCKET OpenListener()
{
   SOCKET listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
   if (listener == INVALID_SOCKET)
   {
      ovlog_debug_tag(LOCAL_ADMIN_DEBUG_TAG, 1, L"Cannot create socket for local administration interface");
      return INVALID_SOCKET;
   }
   int on = 1;
   setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));

   sockaddr_in address = {};
   address.sin_family = AF_INET;
   address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
   address.sin_port = htons(LOCAL_ADMIN_PORT);
   if (bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0 || listen(listener, SOMAXCONN) != 0)
   {
      wchar_t error[256];
      ovlog_debug_tag(LOCAL_ADMIN_DEBUG_TAG, 1, L"Cannot listen on 127.0.0.1:%u for local administration interface (%ls)",
                      static_cast<unsigned int>(LOCAL_ADMIN_PORT), GetLastSocketErrorText(error, 256));
      closesocket(listener);
      return INVALID_SOCKET;
   }
   return listener;
}

static void AcceptConnections(SOCKET listener)
{
   while (!IsShutdownInProgress())
   {
      if (!SocketCanRead(listener, SHUTDOWN_CHECK_INTERVAL_MS))
         continue;
      SOCKET connection = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection == INVALID_SOCKET)
         continue;
      if (!ThreadCreate(RunLocalAdminSession, connection))
         closesocket(connection);
   }
}

void LocalAdminListenerThread()
{
   ThreadSetName("LocalAdminLsnr");
   SOCKET listener = OpenListener();
   if (listener == INVALID_SOCKET)
      return;
   ovlog_debug_tag(LOCAL_ADMIN_DEBUG_TAG, 1, L"Local administration interface listener initialized");
   AcceptConnections(listener);
   closesocket(listener);
   ovlog_debug_tag(LOCAL_ADMIN_DEBUG_TAG, 1, L"Local administration interface listener stopped");
}
