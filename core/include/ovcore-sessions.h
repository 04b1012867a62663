// Client sessions and the web API framework: the session manager, the
// client listener, notifications to sessions and the HTTP server. Until these
// are built no session exists, so notifications reach nobody.
//
// Thread-safety: notifications may be sent from any thread; the rest runs on
// the start-up and shutdown threads.
#pragma once

#include <ovthread.h>

#include <cstdint>

class OVCPMessage;

#define NX_NOTIFY_SHUTDOWN 1
#define NX_NOTIFY_DBCONN_STATUS 10

void InitClientSessionManager();
// The client listener ("ClientListener"); the handle is joined at shutdown.
THREAD StartClientListener();

// False stops the start-up.
bool InitRestAPI();
void StartRestAPIServer();
void ActivateRestAPI();
void ShutdownRestAPI();

// A notification with the code and data word to the sessions subscribed to
// the channel (null: every session).
void NotifyClientSessions(uint32_t code, uint32_t data, const wchar_t *channel = nullptr);
// The message to every session that has the server console open, skipping
// sessions that currently refuse to send.
void SendMessageToConsoleSessions(const OVCPMessage &msg);
