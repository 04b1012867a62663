// Start-up and shutdown of the web API server: its configuration (section
// RESTAPI of the server configuration file) and the HTTP library's daemon.
#include "ovcore-kernel-config.h"
#include "ovcore-sessions-webapi.h"
#include "ovcore-sessions.h"
#include "webapi-builtin-routes.h"
#include "webapi-requests.h"
#include "webapi-tls.h"

#include <ovinetaddr.h>
#include <ovlog.h>
#include <ovstring.h>
#include <ovtext.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <malloc.h>

#define DEBUG_TAG L"restapi"

namespace
{
// An idle or slow client is dropped after this many seconds, and one
// address holds at most this many connections, so that a few clients
// cannot take every connection slot of the server.
constexpr unsigned int CONNECTION_TIMEOUT = 60;
constexpr unsigned int PER_ADDRESS_CONNECTION_LIMIT = 32;
constexpr int LARGE_BLOCK_THRESHOLD = 1048576;

bool s_enabled = false;
InetAddress s_listenerAddress = InetAddress::LOOPBACK;
uint16_t s_listenerPort = 8000;
unsigned int s_threadPoolSize = 16;
MHD_Daemon *s_daemon = nullptr;

bool SetListenerAddress(const wchar_t *text)
{
   if ((text == nullptr) || (*text == 0) || !ov_wcsicmp(text, L"loopback") || !ov_wcsicmp(text, L"localhost"))
   {
      s_listenerAddress = InetAddress::LOOPBACK;
      return true;
   }
   if (!ov_wcsicmp(text, L"any") || !wcscmp(text, L"*"))
   {
      s_listenerAddress = InetAddress(static_cast<uint32_t>(0));
      return true;
   }
   s_listenerAddress = InetAddress::parse(text);
   return s_listenerAddress.isValid();
}

void MicroHttpdLogger(void *, const char *format, va_list args)
{
   char message[8192];
   vsnprintf(message, sizeof(message), format, args);
   size_t length = strlen(message);
   if ((length > 0) && (message[length - 1] == '\n'))
      message[length - 1] = 0;
   ovlog_debug_tag(DEBUG_TAG, 6, L"MicroHTTPD: %hs", message);
}

void LogListenerScope()
{
   if (s_listenerAddress.isLoopback())
   {
      ovlog_debug_tag(DEBUG_TAG, 2, L"Web API will listen on loopback address only");
      return;
   }
   if (s_listenerAddress.isAnyLocal())
      ovlog_debug_tag(DEBUG_TAG, 2, L"Web API will listen on all available interfaces");
   else
      ovlog_debug_tag(DEBUG_TAG, 2, L"Web API will listen on address %ls", s_listenerAddress.toString().cstr());
   // Logins and bearer tokens travel over this listener.
   ovlog_write_tag(OVLOG_WARNING, DEBUG_TAG,
                   L"Web API listens without TLS on a non-loopback address: passwords and tokens cross the network in clear");
}
} // namespace

bool InitRestAPI()
{
   if (!g_serverConfig.getValueAsBoolean(L"/RESTAPI/Enable", true))
   {
      ovlog_write_tag(OVLOG_INFO, DEBUG_TAG, L"Web API is disabled by configuration");
      return true;
   }
   const wchar_t *address = g_serverConfig.getValue(L"/RESTAPI/Address", L"");
   if (!SetListenerAddress(address))
   {
      ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG, L"Invalid web API listener address %ls", address);
      return false;
   }
   uint32_t port = g_serverConfig.getValueAsUInt(L"/RESTAPI/Port", 8000);
   if (port > 65535)
   {
      ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG, L"Invalid web API listener port %u", port);
      return false;
   }
   s_listenerPort = static_cast<uint16_t>(port);
   s_threadPoolSize = g_serverConfig.getValueAsUInt(L"/RESTAPI/ThreadPoolSize", 16);
   RegisterBuiltInRoutes();
   s_enabled = true;
   PrepareRestAPITLS();
   return true;
}

void StartRestAPIServer()
{
   if (!s_enabled || (s_daemon != nullptr))
      return;

   ovlog_debug_tag(DEBUG_TAG, 2, L"Starting web API server");
   LogListenerScope();
   // Request bodies of up to 10 MiB come and go; with the C library's
   // moving threshold they would be carved from the heap after the first
   // one and stay with the process when their requests end.
   mallopt(M_MMAP_THRESHOLD, LARGE_BLOCK_THRESHOLD);

   SockAddrBuffer socketAddress;
   unsigned int flags = MHD_USE_ERROR_LOG | MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_POLL | MHD_ALLOW_UPGRADE;
   if (s_listenerAddress.getFamily() == AF_INET6)
      flags |= MHD_USE_IPv6;
   s_daemon = MHD_start_daemon(flags, s_listenerPort, nullptr, nullptr, AccessHandlerCallback, nullptr, MHD_OPTION_THREAD_POOL_SIZE,
                               s_threadPoolSize, MHD_OPTION_EXTERNAL_LOGGER, MicroHttpdLogger, nullptr, MHD_OPTION_NOTIFY_COMPLETED,
                               RequestCompletedCallback, nullptr, MHD_OPTION_SOCK_ADDR,
                               s_listenerAddress.fillSockAddr(&socketAddress, s_listenerPort), MHD_OPTION_CONNECTION_TIMEOUT,
                               CONNECTION_TIMEOUT, MHD_OPTION_PER_IP_CONNECTION_LIMIT, PER_ADDRESS_CONNECTION_LIMIT, MHD_OPTION_END);
   if (s_daemon != nullptr)
      ovlog_write_tag(OVLOG_INFO, DEBUG_TAG, L"Web API initialized on %ls:%u", s_listenerAddress.toString().cstr(), GetRestAPIPort());
   else
      ovlog_write_tag(OVLOG_WARNING, DEBUG_TAG, L"Web API initialization failed (MicroHTTPD initialization error)");
   // Port 0 in the configuration asks the system for one: forward to the bound one.
   StartRestAPITLS((s_daemon != nullptr) ? GetRestAPIPort() : s_listenerPort, s_listenerAddress);
}

void ActivateRestAPI()
{
   if (!s_enabled)
      return;
   StartRestAPIServer();
   RegisterSchedulerTaskHandler(L"RestAPI.CheckPendingLoginRequests", CheckPendingLoginRequests, 0);
   AddUniqueRecurrentScheduledTask(L"RestAPI.CheckPendingLoginRequests", L"*/2 * * * *", L"", nullptr, 0, 0, SYSTEM_ACCESS_FULL,
                                   L"Check for expired login requests", nullptr, true);
}

void ShutdownRestAPI()
{
   StopRestAPITLS();
   if (!s_enabled || (s_daemon == nullptr))
      return;
   ovlog_debug_tag(DEBUG_TAG, 2, L"Waiting for web API server to stop");
   MHD_stop_daemon(s_daemon);
   s_daemon = nullptr;
   ovlog_write_tag(OVLOG_INFO, DEBUG_TAG, L"Web API server stopped");
}

uint16_t GetRestAPIPort()
{
   if (s_daemon == nullptr)
      return 0;
   const MHD_DaemonInfo *info = MHD_get_daemon_info(s_daemon, MHD_DAEMON_INFO_BIND_PORT);
   return (info != nullptr) ? info->port : 0;
}
