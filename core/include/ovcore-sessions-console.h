// Client sessions as the server console lists them.
//
// Thread-safety: any console thread; the registry is read under its lock.
#pragma once

class ServerConsole;

// One line per session, then the number of sessions.
void DumpClientSessions(ServerConsole *console);
