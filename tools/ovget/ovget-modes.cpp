// The agent query tool's modes: each asks the agent once and prints the
// answer, or the agent's error as "code: text".
#include "ovget.h"

#include <agent-tool-common.h>
#include <ovsrv-agent-catalogue.h>
#include <ovsrv-agent-connection.h>
#include <ovsrv-agent-errors.h>
#include <ovsrv-user-session.h>
#include <ovstrlist.h>
#include <ovtable.h>
#include <ovterminal.h>
#include <ovtext.h>
#include <ovunicode.h>

#include <cstdio>
#include <memory>

#define METRIC_VALUE_SIZE 1024

static int QueryList(AgentConnection *connection, const wchar_t *name)
{
   StringList *list;
   uint32_t rcc = connection->getList(name, &list);
   if (rcc != ERR_SUCCESS)
   {
      PrintAgentError(rcc);
      return 1;
   }
   for (int i = 0; i < list->size(); i++)
      WriteToTerminalEx(L"%ls\n", list->get(i));
   delete list;
   return 0;
}

static void PrintTable(const Table &table)
{
   if (g_query.delimiter != 0)
   {
      table.dump(stdout, true, g_query.delimiter);
      fflush(stdout);
   }
   else
   {
      PrintFormattedTable(table);
   }
}

static int QueryTable(AgentConnection *connection, const wchar_t *name)
{
   Table *table;
   uint32_t rcc = connection->getTable(name, &table);
   if ((rcc == ERR_UNKNOWN_METRIC) && !g_query.noFallback)
      return QueryList(connection, name);
   if (rcc != ERR_SUCCESS)
   {
      WriteToTerminalEx(L"%u: %ls\n", rcc, AgentErrorCodeToText(rcc));
      return 1;
   }
   PrintTable(*table);
   delete table;
   return 0;
}

static int QueryMetrics(AgentConnection *connection, int count, wchar_t **names)
{
   int result = 0;
   for (int i = 0; (i < count) && (result == 0) && ((i == 0) || g_query.batch); i++)
   {
      wchar_t value[METRIC_VALUE_SIZE];
      uint32_t rcc = connection->getParameter(names[i], value, METRIC_VALUE_SIZE);
      if (rcc == ERR_SUCCESS)
      {
         if (g_query.showName)
            WriteToTerminalEx(L"%ls = %ls\n", names[i], value);
         else
            WriteToTerminalEx(L"%ls\n", value);
      }
      else if ((rcc == ERR_UNKNOWN_METRIC) && !g_query.noFallback)
      {
         result = QueryTable(connection, names[i]);
      }
      else
      {
         PrintAgentError(rcc);
         result = 1;
      }
   }
   return result;
}

static int QueryFileSet(AgentConnection *connection, int count, wchar_t **names)
{
   StringList files;
   for (int i = 0; i < count; i++)
      files.add(names[i]);
   ObjectArray<RemoteFileInfo> *info;
   uint32_t rcc = connection->getFileSetInfo(files, true, &info);
   if (rcc != ERR_SUCCESS)
   {
      PrintAgentError(rcc);
      return 1;
   }
   for (int i = 0; i < info->size(); i++)
   {
      const RemoteFileInfo *file = info->get(i);
      if (i > 0)
         WriteToTerminal(L"\n");
      WriteToTerminalEx(L"\33[1m%ls\33[0m\n   Status: \33[%ls;1m%ls\33[0m\n", file->name, (file->status == 0) ? L"32" : L"31",
                        AgentErrorCodeToText(file->status));
      if (file->status == 0)
      {
         wchar_t hash[33];
         WriteToTerminalEx(L"   Size:  %llu\n   Time:  %lld\n   Hash:  %ls\n", static_cast<unsigned long long>(file->size),
                           static_cast<long long>(file->modificationTime), BinToStrW(file->hash, 16, hash));
      }
   }
   delete info;
   return 0;
}

static int QueryConfiguration(AgentConnection *connection, bool effective)
{
   char *content;
   uint32_t rcc = effective ? connection->readEffectiveConfig(&content) : connection->readConfigFile(&content);
   if (rcc != ERR_SUCCESS)
   {
      PrintAgentError(rcc);
      return 1;
   }
   StringBuffer text;
   text.appendUtf8String(content);
   MemFree(content);
   text.replace(L"\r\n", L"\n");
   if (text.isEmpty() || (text.cstr()[text.length() - 1] != L'\n'))
      text.append(L"\n");
   WriteToTerminal(text.cstr());
   return 0;
}

static const wchar_t *DataTypeName(int32_t type)
{
   static const wchar_t *names[] = { L"INT", L"UINT", L"INT64", L"UINT64", L"STRING", L"FLOAT", L"NULL", L"COUNTER32", L"COUNTER64" };
   return ((type >= 0) && (type < 9)) ? names[type] : L"UNKNOWN";
}

static int QueryCatalogue(AgentConnection *connection)
{
   ObjectArray<AgentParameterDefinition> *parameters;
   ObjectArray<AgentListDefinition> *lists;
   ObjectArray<AgentTableDefinition> *tables;
   uint32_t rcc = connection->getSupportedParameters(&parameters, &lists, &tables);
   if (rcc != ERR_SUCCESS)
   {
      PrintAgentError(rcc);
      return 1;
   }
   for (int i = 0; i < parameters->size(); i++)
   {
      const AgentParameterDefinition *p = parameters->get(i);
      WriteToTerminalEx(L"%ls %ls \"%ls\"\n", p->getName(), DataTypeName(p->getDataType()), p->getDescription());
   }
   delete parameters;
   delete lists;
   delete tables;
   return 0;
}

// An output file that cannot be opened is an error: the image would be
// lost without a word.
static int TakeScreenshot(AgentConnection *connection, int count, wchar_t **parameters)
{
   const wchar_t *session = (count > 1) ? parameters[1] : L"Console";
   uint8_t *data;
   size_t size;
   uint32_t rcc = connection->takeScreenshot(session, &data, &size);
   if (rcc != ERR_SUCCESS)
   {
      PrintAgentError(rcc);
      return 1;
   }
   char *path = UTF8StringFromWideString(parameters[0]);
   FILE *file = fopen(path, "wb");
   int result = 0;
   if ((file == nullptr) || (fwrite(data, 1, size, file) != size))
   {
      WriteToTerminalEx(L"Cannot write screenshot to file \"%ls\"\n", parameters[0]);
      result = 1;
   }
   if ((file != nullptr) && (fclose(file) != 0) && (result == 0))
   {
      WriteToTerminalEx(L"Cannot write screenshot to file \"%ls\"\n", parameters[0]);
      result = 1;
   }
   MemFree(path);
   MemFree(data);
   return result;
}

static int QueryRemoteTime(AgentConnection *connection)
{
   int64_t time;
   int32_t offset;
   uint32_t rtt;
   bool syncAllowed;
   uint32_t rcc = connection->getRemoteSystemTime(&time, &offset, &rtt, &syncAllowed);
   if (rcc != ERR_SUCCESS)
   {
      PrintAgentError(rcc);
      return 1;
   }
   wchar_t timestamp[TIMESTAMP_TEXT_SIZE];
   WriteToTerminalEx(L"Time..........: %ls.%03d\n"
                     L"UNIX time.....: %lld\n"
                     L"Offset........: %d ms\n"
                     L"RTT...........: %u ms\n"
                     L"Sync allowed..: %ls\n",
                     FormatTimestamp(static_cast<time_t>(time / 1000), timestamp), static_cast<int>(time % 1000),
                     static_cast<long long>(time), offset, rtt, syncAllowed ? L"true" : L"false");
   return 0;
}

static void AddSessionRow(Table *table, const UserSession &session)
{
   table->addRow();
   table->set(0, session.id);
   table->set(1, session.loginName.cstr());
   table->set(2, session.sessionName.cstr());
   table->set(3, session.terminal.cstr());
   table->set(4, session.active ? L"Active" : L"Disconnected");
   table->set(5, session.clientName.cstr());
   if (session.clientAddress.isValid())
      table->set(6, session.clientAddress.toString().cstr());
   if ((session.displayWidth > 0) && (session.displayHeight > 0) && (session.displayColorDepth > 0))
   {
      wchar_t display[64];
      swprintf(display, 64, L"%dx%dx%d", session.displayWidth, session.displayHeight, session.displayColorDepth);
      table->set(7, display);
   }
   wchar_t timestamp[TIMESTAMP_TEXT_SIZE];
   if (session.connectTime > 0)
      table->set(8, FormatTimestamp(static_cast<time_t>(session.connectTime), timestamp));
   if (session.loginTime > 0)
      table->set(9, FormatTimestamp(static_cast<time_t>(session.loginTime), timestamp));
   if ((session.connectTime > 0) || (session.loginTime > 0))
      table->set(10, static_cast<int64_t>(session.idleTime));
   if (session.agentType != -1)
      table->set(11, session.agentType);
   if (session.agentPID != 0)
      table->set(12, session.agentPID);
}

static int QueryUserSessions(AgentConnection *connection)
{
   ObjectArray<UserSession> *sessions;
   uint32_t rcc = connection->getUserSessions(&sessions);
   if (rcc != ERR_SUCCESS)
   {
      PrintAgentError(rcc);
      return 1;
   }
   Table table;
   table.addColumn(L"ID", 1, nullptr, true);
   static const wchar_t *columns[] = { L"User Name",   L"Session Name", L"Terminal",  L"State",      L"Client Name", L"Client Address",
                                       L"Display",     L"Connected at", L"Logon at",  L"Idle Time",  L"Agent Type",  L"Agent PID" };
   for (const wchar_t *column : columns)
      table.addColumn(column);
   for (int i = 0; i < sessions->size(); i++)
      AddSessionRow(&table, *sessions->get(i));
   delete sessions;
   PrintTable(table);
   return 0;
}

static int CheckService(AgentConnection *connection)
{
   uint32_t status;
   uint32_t rcc = connection->checkNetworkService(&status, g_query.serviceAddress, g_query.serviceType, g_query.servicePort,
                                                  g_query.serviceProtocol, g_query.serviceRequest, g_query.serviceResponse, nullptr);
   if (rcc != ERR_SUCCESS)
   {
      PrintAgentError(rcc);
      return 1;
   }
   WriteToTerminalEx(L"Service status: %d\n", static_cast<int>(status));
   return 0;
}

int RunQueryPass(AgentConnection *connection, int count, wchar_t **parameters)
{
   switch (g_query.mode)
   {
      case QueryMode::ServiceCheck: return CheckService(connection);
      case QueryMode::FileSetInfo: return QueryFileSet(connection, count, parameters);
      case QueryMode::Metric: return QueryMetrics(connection, count, parameters);
      case QueryMode::ConfigFile: return QueryConfiguration(connection, false);
      case QueryMode::EffectiveConfig: return QueryConfiguration(connection, true);
      case QueryMode::List: return QueryList(connection, parameters[0]);
      case QueryMode::Catalogue: return QueryCatalogue(connection);
      case QueryMode::Screenshot: return TakeScreenshot(connection, count, parameters);
      case QueryMode::RemoteTime: return QueryRemoteTime(connection);
      case QueryMode::Table: return QueryTable(connection, parameters[0]);
      case QueryMode::UserSessions: return QueryUserSessions(connection);
   }
   return 1;
}
