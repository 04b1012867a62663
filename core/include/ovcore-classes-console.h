// Mobile device sessions as the server console lists them. Until mobile
// devices are built there are none.
//
// Thread-safety: any console thread; the session table is read under its lock.
#pragma once

class ServerConsole;

// One line per session, then the number of sessions.
void DumpMobileDeviceSessions(ServerConsole *console);
