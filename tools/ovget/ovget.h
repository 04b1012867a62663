// What one run of the agent query tool was asked for, and its modes.
#pragma once

#include <ovinetaddr.h>

class AgentConnection;

enum class QueryMode
{
   ServiceCheck,
   FileSetInfo,
   Metric,
   ConfigFile,
   EffectiveConfig,
   List,
   Catalogue,
   Screenshot,
   RemoteTime,
   Table,
   UserSessions
};

#define SERVICE_TEXT_SIZE 256

struct QuerySettings
{
   QueryMode mode = QueryMode::Metric;
   bool batch = false;
   bool noFallback = false;
   bool showName = false;
   wchar_t delimiter = 0;
   long interval = 0; // seconds
   InetAddress serviceAddress;
   int serviceType = 1;
   uint16_t servicePort = 0;
   uint16_t serviceProtocol = 0;
   wchar_t serviceRequest[SERVICE_TEXT_SIZE] = L"";
   wchar_t serviceResponse[SERVICE_TEXT_SIZE] = L"";
};

extern QuerySettings g_query;

// One pass of the chosen mode over the parameters; 0 on success, else 1.
int RunQueryPass(AgentConnection *connection, int count, wchar_t **parameters);

class Table;
// The table as aligned columns under a header line.
void PrintFormattedTable(const Table &table);
