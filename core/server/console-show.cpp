// SHOW: the read-only views of the running server. The word after SHOW
// selects the view like a top-level keyword: the first subcommand in table
// order that it abbreviates far enough wins.
#include "console-show.h"

#include <ovtext.h>

const ConsoleHelpEntry g_showHelpEntries[] = {
    {L"show ai memory", L"Show AI memory entries"},
    {L"show ai operators", L"Show AI operator instances"},
    {L"show ai providers", L"Show configured AI providers"},
    {L"show ai slots", L"Show AI provider slots"},
    {L"show arp <node>", L"Show ARP cache for node"},
    {L"show authtokens", L"Show user authentication tokens"},
    {L"show components <node>", L"Show physical components of given node"},
    {L"show dbcp", L"Show active sessions in database connection pool"},
    {L"show dbstats", L"Show DB library statistics"},
    {L"show discovery ranges", L"Show state of active network discovery by address range"},
    {L"show ep", L"Show event processing threads statistics"},
    {L"show epp", L"Show event processing policy rules"},
    {L"show fdb <node>", L"Show forwarding database for node"},
    {L"show flags", L"Show internal server flags"},
    {L"show heap details", L"Show detailed heap information"},
    {L"show heap summary", L"Show heap usage summary"},
    {L"show index <index>", L"Show internal index"},
    {L"show modules", L"Show loaded server modules"},
    {L"show ndd", L"Show loaded network device drivers"},
    {L"show objects [<filter>]", L"Dump network objects to screen"},
    {L"show parents <object>", L"Show parent tree for object (by ID or name)"},
    {L"show pollers [summary]", L"Show pollers state information"},
    {L"show queues", L"Show internal queues statistics"},
    {L"show routing-table <node>", L"Show cached routing table for node"},
    {L"show sessions", L"Show active client sessions"},
    {L"show stats", L"Show global server statistics"},
    {L"show syncer", L"Show syncer statistics"},
    {L"show tasks", L"Show background tasks"},
    {L"show threads [<pool>]", L"Show thread statistics"},
    {L"show topology <node>", L"Collect and show link layer topology for node"},
    {L"show tunnels", L"Show active agent tunnels"},
    {L"show users", L"Show users"},
    {L"show version", L"Show Orvane server version"},
    {L"show vlans <node>", L"Show cached VLAN information for node"},
    {L"show watchdog", L"Display watchdog information"},
    {nullptr, nullptr},
};

struct ShowSubcommand
{
   const wchar_t *keyword;
   int minLength;
   ShowHandler handler;
};

// The order is part of the command language: a word that abbreviates two
// subcommands selects the earlier one (a single "t" is TOPOLOGY because
// TASKS and THREADS need two letters).
static const ShowSubcommand s_subcommands[] = {
    {L"ARP", 2, ShowArpCache},          {L"AI", 2, ShowAI},
    {L"AUTHTOKENS", 4, ShowAuthTokens}, {L"COMPONENTS", 1, ShowComponents},
    {L"DBCP", 4, ShowDatabasePool},     {L"DBSTATS", 3, ShowDatabaseStats},
    {L"DISCOVERY", 2, ShowDiscovery},   {L"EPP", 3, ShowEventPolicy},
    {L"EP", 2, ShowEventProcessors},    {L"FDB", 3, ShowForwardingDatabase},
    {L"FLAGS", 1, ShowFlags},           {L"HEAP", 1, ShowHeap},
    {L"INDEX", 1, ShowIndex},           {L"LLDP", 4, ShowLldp},
    {L"MEMUSAGE", 3, ShowMemoryUsage},  {L"MGMTNODE", 2, ShowManagementNode},
    {L"MODULES", 3, ShowModules},       {L"NDD", 3, ShowDeviceDrivers},
    {L"OBJECTS", 1, ShowObjects},       {L"OSPF", 4, ShowOspf},
    {L"PARENTS", 2, ShowParents},       {L"POLLERS", 2, ShowPollerList},
    {L"QUEUES", 1, ShowQueues},         {L"ROUTING-TABLE", 1, ShowRoutingTable},
    {L"SESSIONS", 2, ShowSessions},     {L"SIZEOF", 4, ShowSizes},
    {L"STATS", 2, ShowStats},           {L"SYNCER", 2, ShowSyncer},
    {L"TASKS", 2, ShowTasks},           {L"THREADS", 2, ShowThreads},
    {L"TOPOLOGY", 1, ShowTopology},     {L"TUNNELS", 2, ShowTunnels},
    {L"USERS", 1, ShowUsers},           {L"VERSION", 2, ShowVersion},
    {L"VLANS", 2, ShowVlans},           {L"WATCHDOG", 1, ShowWatchdog},
};

int ConsoleShow(const wchar_t *arguments, ServerConsole *console)
{
   wchar_t subcommand[CONSOLE_WORD_SIZE];
   const wchar_t *rest = ExtractWordW(arguments, subcommand);
   if (subcommand[0] == 0)
   {
      console->write(L"ERROR: Missing subcommand\n\n");
      return CONSOLE_CONTINUE;
   }
   for (const ShowSubcommand &s : s_subcommands)
   {
      if (IsCommand(s.keyword, subcommand, s.minLength))
      {
         s.handler(rest, console);
         return CONSOLE_CONTINUE;
      }
   }
   console->write(L"ERROR: Invalid SHOW subcommand\n\n");
   return CONSOLE_CONTINUE;
}
