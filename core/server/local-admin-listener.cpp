// The listener of the local administration interface. It binds the loopback
// address only: the channel is unencrypted and meant for the server host.
//
// Any local user can connect, so the listener guards the server against
// them: sessions beyond MAX_LOCAL_ADMIN_SESSIONS are refused at once, a
// session that sends no request within LOCAL_ADMIN_IDLE_TIMEOUT_MS is closed
// so that idle connections cannot hold every place for good, and a failing
// accept (no file descriptors left, for one) is retried after a pause that
// grows while it keeps failing instead of at full speed.
#include "local-admin.h"

#include <ovcore-server-localadmin.h>
#include <ovlog.h>
#include <ovshutdown.h>
#include <ovthread.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <sys/socket.h>

static constexpr uint16_t LOCAL_ADMIN_PORT = 21784;
// How often the accept loop looks at the shutdown flag.
static constexpr uint32_t SHUTDOWN_CHECK_INTERVAL_MS = 1000;
// Operators rarely hold more than a few consoles open at once.
static constexpr int MAX_LOCAL_ADMIN_SESSIONS = 16;
// Long enough for an operator to type a password at the tool's prompt or to
// read a command's output before the next one.
static constexpr uint32_t LOCAL_ADMIN_IDLE_TIMEOUT_MS = 300000;
static constexpr uint32_t ACCEPT_RETRY_FIRST_PAUSE_MS = 10;
static constexpr uint32_t ACCEPT_RETRY_LONGEST_PAUSE_MS = 1000;

static std::atomic<int> s_activeSessions{0};

static SOCKET OpenListener()
{
   SOCKET listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
   if (listener == INVALID_SOCKET)
   {
      ovlog_write_tag(OVLOG_ERROR, LOCAL_ADMIN_DEBUG_TAG, L"Cannot create socket for local administration interface");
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
      // Whoever holds the port receives what the administration tool sends,
      // so the operator must see this.
      wchar_t error[256];
      ovlog_write_tag(OVLOG_ERROR, LOCAL_ADMIN_DEBUG_TAG, L"Cannot listen on 127.0.0.1:%u for local administration interface (%ls)",
                      static_cast<unsigned int>(LOCAL_ADMIN_PORT), GetLastSocketErrorText(error, 256));
      closesocket(listener);
      return INVALID_SOCKET;
   }
   return listener;
}

static void RunCountedSession(SOCKET connection)
{
   RunLocalAdminSession(connection, LOCAL_ADMIN_IDLE_TIMEOUT_MS);
   s_activeSessions--;
}

// Takes the connection on a session thread of its own, or closes it when
// the sessions are at their cap; the first refusal of a run of them is
// logged.
static void StartSession(SOCKET connection, bool *refusing)
{
   if (s_activeSessions >= MAX_LOCAL_ADMIN_SESSIONS)
   {
      if (!*refusing)
         ovlog_write_tag(OVLOG_WARNING, LOCAL_ADMIN_DEBUG_TAG,
                         L"Local administration interface refuses new connections: %d sessions are open already", MAX_LOCAL_ADMIN_SESSIONS);
      *refusing = true;
      closesocket(connection);
      return;
   }
   *refusing = false;
   s_activeSessions++;
   if (!ThreadCreate(RunCountedSession, connection))
   {
      s_activeSessions--;
      closesocket(connection);
   }
}

static void AcceptConnections(SOCKET listener)
{
   uint32_t retryPause = ACCEPT_RETRY_FIRST_PAUSE_MS;
   bool refusing = false;
   while (!IsShutdownInProgress())
   {
      if (!SocketCanRead(listener, SHUTDOWN_CHECK_INTERVAL_MS))
         continue;
      SOCKET connection = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection == INVALID_SOCKET)
      {
         SleepAndCheckForShutdownEx(retryPause);
         retryPause = std::min(retryPause * 2, ACCEPT_RETRY_LONGEST_PAUSE_MS);
         continue;
      }
      retryPause = ACCEPT_RETRY_FIRST_PAUSE_MS;
      StartSession(connection, &refusing);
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
