// Active pollers as the server console shows them, scheduled and forced.
//
// Thread-safety: any console thread; the poller registry is read under its mutex.
#pragma once

class ServerConsole;

// One line per active poller: type, object and status.
void ShowPollers(ServerConsole *console);
// The number of active pollers of each type and in all.
void ShowPollerSummary(ServerConsole *console);
