// The WebSocket sessions that wait for their client under a one-time token:
// a registry for each kind, its route's upgrade handler, and the periodic
// removal of tokens never used. The session classes of each kind enter
// their sessions into these registries.
#pragma once

#include "websocket-session-registry.h"

// Tokens older than 60, 60 and 30 seconds go at the next clean-up.
extern WebSocketSessionRegistry g_tcpProxySessions;
extern WebSocketSessionRegistry g_serverConsoleSessions;
extern WebSocketSessionRegistry g_sshTerminalSessions;
// Streamed tool output: the run withdraws its own token when its client
// does not come, so no clean-up runs for it.
extern WebSocketSessionRegistry g_toolOutputSessions;
// Streamed script output, likewise.
extern WebSocketSessionRegistry g_scriptOutputSessions;

// Once, at registration: each clean-up then schedules its own next run.
void ScheduleSessionTokenCleanups();

void WS_TcpProxyConnect(void *context, MHD_Connection *connection, void *requestContext, const char *extraIn, size_t extraInSize,
                        int socket, MHD_UpgradeResponseHandle *handle);
void WS_ServerConsoleConnect(void *context, MHD_Connection *connection, void *requestContext, const char *extraIn, size_t extraInSize,
                             int socket, MHD_UpgradeResponseHandle *handle);
void WS_SshTerminalConnect(void *context, MHD_Connection *connection, void *requestContext, const char *extraIn, size_t extraInSize,
                           int socket, MHD_UpgradeResponseHandle *handle);
void WS_ToolOutputConnect(void *context, MHD_Connection *connection, void *requestContext, const char *extraIn, size_t extraInSize,
                          int socket, MHD_UpgradeResponseHandle *handle);
void WS_ScriptOutputConnect(void *context, MHD_Connection *connection, void *requestContext, const char *extraIn, size_t extraInSize,
                            int socket, MHD_UpgradeResponseHandle *handle);
