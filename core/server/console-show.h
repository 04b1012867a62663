// Inside of SHOW: one handler per subcommand. A handler gets the rest of
// the line after its subcommand word and writes everything it has to say.
//
// Thread-safety: handlers keep no state; each reads its data under that
// data's own lock.
#pragma once

#include "console-commands.h"

typedef void (*ShowHandler)(const wchar_t *arguments, ServerConsole *console);

void ShowAI(const wchar_t *arguments, ServerConsole *console);
void ShowArpCache(const wchar_t *arguments, ServerConsole *console);
void ShowAuthTokens(const wchar_t *arguments, ServerConsole *console);
void ShowComponents(const wchar_t *arguments, ServerConsole *console);
void ShowDatabasePool(const wchar_t *arguments, ServerConsole *console);
void ShowDatabaseStats(const wchar_t *arguments, ServerConsole *console);
void ShowDiscovery(const wchar_t *arguments, ServerConsole *console);
void ShowEventPolicy(const wchar_t *arguments, ServerConsole *console);
void ShowEventProcessors(const wchar_t *arguments, ServerConsole *console);
void ShowForwardingDatabase(const wchar_t *arguments, ServerConsole *console);
void ShowFlags(const wchar_t *arguments, ServerConsole *console);
void ShowHeap(const wchar_t *arguments, ServerConsole *console);
void ShowIndex(const wchar_t *arguments, ServerConsole *console);
void ShowLldp(const wchar_t *arguments, ServerConsole *console);
void ShowMemoryUsage(const wchar_t *arguments, ServerConsole *console);
void ShowManagementNode(const wchar_t *arguments, ServerConsole *console);
void ShowModules(const wchar_t *arguments, ServerConsole *console);
void ShowDeviceDrivers(const wchar_t *arguments, ServerConsole *console);
void ShowObjects(const wchar_t *arguments, ServerConsole *console);
void ShowOspf(const wchar_t *arguments, ServerConsole *console);
void ShowParents(const wchar_t *arguments, ServerConsole *console);
void ShowPollerList(const wchar_t *arguments, ServerConsole *console);
void ShowQueues(const wchar_t *arguments, ServerConsole *console);
void ShowRoutingTable(const wchar_t *arguments, ServerConsole *console);
void ShowSessions(const wchar_t *arguments, ServerConsole *console);
void ShowSizes(const wchar_t *arguments, ServerConsole *console);
void ShowStats(const wchar_t *arguments, ServerConsole *console);
void ShowSyncer(const wchar_t *arguments, ServerConsole *console);
void ShowTasks(const wchar_t *arguments, ServerConsole *console);
void ShowThreads(const wchar_t *arguments, ServerConsole *console);
void ShowTopology(const wchar_t *arguments, ServerConsole *console);
void ShowTunnels(const wchar_t *arguments, ServerConsole *console);
void ShowUsers(const wchar_t *arguments, ServerConsole *console);
void ShowVersion(const wchar_t *arguments, ServerConsole *console);
void ShowVlans(const wchar_t *arguments, ServerConsole *console);
void ShowWatchdog(const wchar_t *arguments, ServerConsole *console);
