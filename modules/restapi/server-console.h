// The server console for web clients: one command run and its output
// answered, or an interactive session over a WebSocket (the session's
// upgrade is in websocket-sessions.h); and what both ways share of a
// command's checks and of the shutdown that "DOWN" asks for.
#pragma once

#include "restapi.h"

#include <ovstring.h>

int H_ServerConsoleExecute(Context *context);
int H_ServerConsoleSessionCreate(Context *context);

// Why the command line cannot run (empty, or 256 characters or more); null
// when it can.
const char *ConsoleCommandRefusal(const String &command);

// The shutdown runs on a thread of its own, so that the caller can answer
// or close first; false (logged) when no thread could be started for it.
bool StartShutdownFromConsole();
