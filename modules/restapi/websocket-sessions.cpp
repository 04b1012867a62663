// The token registries of the session kinds that wait for their client
// (TCP proxy, server console, SSH terminal, tool and script output), their upgrade
// handlers and the clean-ups that run on the main thread pool for the life of the
// process.
#include "restapi.h"
#include "websocket-sessions.h"

#include <ovcore-kernel-thread-pools.h>

#include <ovlog.h>
#include <ovthreadpool.h>

WebSocketSessionRegistry g_tcpProxySessions(L"restapi.tcpproxy", L"TCP proxy", 60);
WebSocketSessionRegistry g_serverConsoleSessions(L"restapi.console", L"Server console", 60);
WebSocketSessionRegistry g_sshTerminalSessions(L"restapi.ssh", L"SSH terminal", 30);
WebSocketSessionRegistry g_toolOutputSessions(L"restapi.objtools", L"Tool output", WebSocketSessionRegistry::CONNECTION_MAX_AGE);
WebSocketSessionRegistry g_scriptOutputSessions(L"restapi.script", L"Script output", WebSocketSessionRegistry::CONNECTION_MAX_AGE);

namespace
{
constexpr uint32_t TCP_PROXY_CLEANUP_INTERVAL = 300000;
constexpr uint32_t SERVER_CONSOLE_CLEANUP_INTERVAL = 300000;
constexpr uint32_t SSH_TERMINAL_CLEANUP_INTERVAL = 60000;

void RemoveExpiredSessions(WebSocketSessionRegistry &registry)
{
   int removed = registry.removeExpired(WebSocketTokensNow());
   if (removed > 0)
      ovlog_debug_tag(registry.debugTag(), 5, L"%d expired %ls session tokens removed", removed, registry.kindName());
}

void CleanupExpiredTcpProxySessions()
{
   RemoveExpiredSessions(g_tcpProxySessions);
   ThreadPoolScheduleRelative(g_mainThreadPool, TCP_PROXY_CLEANUP_INTERVAL, CleanupExpiredTcpProxySessions);
}

void CleanupExpiredServerConsoleSessions()
{
   int removed = g_serverConsoleSessions.removeExpired(WebSocketTokensNow());
   if (removed > 0)
      ovlog_debug_tag(L"restapi.console", 5, L"%d expired server console session tokens removed", removed);
   ThreadPoolScheduleRelative(g_mainThreadPool, SERVER_CONSOLE_CLEANUP_INTERVAL, CleanupExpiredServerConsoleSessions);
}

void CleanupExpiredSshTerminalSessions()
{
   RemoveExpiredSessions(g_sshTerminalSessions);
   ThreadPoolScheduleRelative(g_mainThreadPool, SSH_TERMINAL_CLEANUP_INTERVAL, CleanupExpiredSshTerminalSessions);
}
} // namespace

void ScheduleSessionTokenCleanups()
{
   ThreadPoolScheduleRelative(g_mainThreadPool, TCP_PROXY_CLEANUP_INTERVAL, CleanupExpiredTcpProxySessions);
   ThreadPoolScheduleRelative(g_mainThreadPool, SERVER_CONSOLE_CLEANUP_INTERVAL, CleanupExpiredServerConsoleSessions);
   ThreadPoolScheduleRelative(g_mainThreadPool, SSH_TERMINAL_CLEANUP_INTERVAL, CleanupExpiredSshTerminalSessions);
}

void WS_TcpProxyConnect(void *context, MHD_Connection *, void *, const char *, size_t, int socket, MHD_UpgradeResponseHandle *handle)
{
   g_tcpProxySessions.connect(static_cast<Context *>(context), socket, handle);
}

void WS_ServerConsoleConnect(void *context, MHD_Connection *, void *, const char *, size_t, int socket, MHD_UpgradeResponseHandle *handle)
{
   g_serverConsoleSessions.connect(static_cast<Context *>(context), socket, handle);
}

void WS_SshTerminalConnect(void *context, MHD_Connection *, void *, const char *, size_t, int socket, MHD_UpgradeResponseHandle *handle)
{
   g_sshTerminalSessions.connect(static_cast<Context *>(context), socket, handle);
}

void WS_ToolOutputConnect(void *context, MHD_Connection *, void *, const char *, size_t, int socket, MHD_UpgradeResponseHandle *handle)
{
   g_toolOutputSessions.connect(static_cast<Context *>(context), socket, handle);
}

void WS_ScriptOutputConnect(void *context, MHD_Connection *, void *, const char *, size_t, int socket, MHD_UpgradeResponseHandle *handle)
{
   g_scriptOutputSessions.connect(static_cast<Context *>(context), socket, handle);
}
