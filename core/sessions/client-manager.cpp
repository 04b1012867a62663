// The client session manager: the registry and the "CLIENT" pool at
// start-up, and the "ClientManager" thread that sends keep-alives and runs
// each logged-in session's housekeeping. Connections that never log in are
// closed by their own login deadline (client-session-reading.cpp).
#include "client-manager.h"
#include "session-registry.h"

#include "ovcore-kernel-config.h"
#include "ovcore-kernel-configvars.h"
#include "ovcore-sessions-audit.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovlog.h>
#include <ovshutdown.h>
#include <ovthread.h>
#include <ovthreadpool.h>

#include <algorithm>

ThreadPool *g_clientThreadPool = nullptr;

static const uint32_t MAX_KEEPALIVE_INTERVAL = 300;

uint32_t ClientKeepAliveInterval()
{
   return std::min(ConfigReadULong(L"Client.KeepAliveInterval", 60), MAX_KEEPALIVE_INTERVAL);
}

uint32_t ClientLoginTimeout()
{
   return ConfigReadULong(L"Client.LoginTimeout", 120);
}

// A closing session is sent nothing, but its housekeeping still runs.
static void ServeAuthenticatedSessions(const OVCPMessage &keepAlive)
{
   ForEachRegisteredSession(
       [&keepAlive](ClientSession *session)
       {
          if (!session->isAuthenticated())
             return;
          if (!session->isClosing())
             session->postRawMessageAndDelete(keepAlive.serialize(session->isCompressionEnabled()));
          session->runHousekeeper();
       });
}

static void ClientManagerThread()
{
   ThreadSetName("ClientManager");
   uint32_t interval = ClientKeepAliveInterval();
   ovlog_debug_tag(CLIENT_SESSION_DEBUG_TAG, 1, L"Client session manager started (check interval %u seconds)", interval);
   OVCPMessage keepAlive(CMD_KEEPALIVE, 0, 5);
   while (!SleepAndCheckForShutdown(interval))
   {
      time_t now = time(nullptr);
      keepAlive.setField(VID_TIMESTAMP, static_cast<uint64_t>(now));
      ServeAuthenticatedSessions(keepAlive);
   }
   ovlog_debug_tag(CLIENT_SESSION_DEBUG_TAG, 1, L"Client session manager thread stopped");
}

void InitClientSessionManager()
{
   InitClientSessionRegistry();
   StartAuditRecordDelivery();
   g_clientThreadPool = ThreadPoolCreate(L"CLIENT", ConfigReadInt(L"ThreadPool.Client.BaseSize", 16),
                                         ConfigReadInt(L"ThreadPool.Client.MaxSize", 8 * g_maxClientSessions));
   ThreadCreate(ClientManagerThread);
}
