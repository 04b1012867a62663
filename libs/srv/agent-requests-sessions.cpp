// The user sessions on the agent's host, from the agent's session table
// (or, from older agents, its session list), completed by what the agent's
// session agents report about each session.
#include "ovsrv-agent-connection.h"
#include "ovsrv-user-session.h"

#include <ovstrlist.h>
#include <ovtable.h>

#include <cwchar>
#include <memory>

#define SESSIONS_NAME L"System.ActiveUserSessions"

// The three texts of a line "\"a\" \"b\" \"c\"" (quotes cannot occur inside
// a text); false for any other line.
static bool SplitQuotedTriple(const String &line, String *texts)
{
   size_t pos = 0;
   for (int i = 0; i < 3; i++)
   {
      if ((i > 0) && (line.charAt(pos++) != L' '))
         return false;
      if (line.charAt(pos++) != L'"')
         return false;
      ssize_t end = line.find(L'"', pos);
      if (end == String::npos)
         return false;
      texts[i] = line.substring(pos, end - static_cast<ssize_t>(pos));
      pos = end + 1;
   }
   return pos == line.length();
}

static ObjectArray<UserSession> *SessionsFromList(const StringList &lines)
{
   auto sessions = new ObjectArray<UserSession>(lines.size(), 16, Ownership::True);
   for (int i = 0; i < lines.size(); i++)
   {
      String texts[3];
      if (!SplitQuotedTriple(lines.get(i), texts))
         continue;
      auto session = new UserSession();
      session->id = static_cast<uint32_t>(i);
      session->loginName = texts[0];
      session->terminal = texts[1];
      if (!texts[2].isEmpty())
         session->clientAddress = InetAddress::parse(texts[2].cstr());
      sessions->add(session);
   }
   return sessions;
}

// "width x height x depth"; all three must be there and not 0.
static void SetDisplay(UserSession *session, const wchar_t *text)
{
   wchar_t buffer[128];
   wcsncpy(buffer, (text != nullptr) ? text : L"", 127);
   buffer[127] = 0;
   long values[3] = {};
   const wchar_t *p = buffer;
   for (int i = 0; i < 3; i++)
   {
      wchar_t *end;
      values[i] = wcstol(p, &end, 10);
      if (*end != L'x')
         break;
      p = end + 1;
   }
   if ((values[0] != 0) && (values[1] != 0) && (values[2] != 0))
   {
      session->displayWidth = static_cast<int32_t>(values[0]);
      session->displayHeight = static_cast<int32_t>(values[1]);
      session->displayColorDepth = static_cast<int32_t>(values[2]);
   }
}

static ObjectArray<UserSession> *SessionsFromTable(const Table &table)
{
   int idColumn = table.getColumnIndex(L"ID");
   int userColumn = table.getColumnIndex(L"USER_NAME");
   int terminalColumn = table.getColumnIndex(L"TERMINAL");
   int stateColumn = table.getColumnIndex(L"STATE");
   int clientNameColumn = table.getColumnIndex(L"CLIENT_NAME");
   int clientAddressColumn = table.getColumnIndex(L"CLIENT_ADDRESS");
   int displayColumn = table.getColumnIndex(L"CLIENT_DISPLAY");
   int connectColumn = table.getColumnIndex(L"CONNECT_TIMESTAMP");
   int logonColumn = table.getColumnIndex(L"LOGON_TIMESTAMP");
   int idleColumn = table.getColumnIndex(L"IDLE_TIME");
   int agentTypeColumn = table.getColumnIndex(L"AGENT_TYPE");
   int agentPidColumn = table.getColumnIndex(L"AGENT_PID");

   auto sessions = new ObjectArray<UserSession>(table.getNumRows(), 16, Ownership::True);
   for (int row = 0; row < table.getNumRows(); row++)
   {
      auto session = new UserSession();
      session->id = table.getAsUInt(row, idColumn);
      session->loginName = table.getAsString(row, userColumn);
      session->terminal = table.getAsString(row, terminalColumn);
      const wchar_t *state = table.getAsString(row, stateColumn);
      session->active = (state != nullptr) && (wcscasecmp(state, L"Active") == 0);
      session->clientName = table.getAsString(row, clientNameColumn);
      session->connectTime = table.getAsInt64(row, connectColumn);
      session->loginTime = table.getAsInt64(row, logonColumn);
      session->idleTime = table.getAsInt64(row, idleColumn);
      if (agentTypeColumn != -1)
      {
         session->agentType = table.getAsInt(row, agentTypeColumn);
         session->agentPID = table.getAsUInt(row, agentPidColumn);
      }
      const wchar_t *clientAddress = table.getAsString(row, clientAddressColumn);
      if ((clientAddress != nullptr) && (*clientAddress != 0))
         session->clientAddress = InetAddress::parse(clientAddress);
      SetDisplay(session, table.getAsString(row, displayColumn));
      sessions->add(session);
   }
   return sessions;
}

static UserSession *FindSession(ObjectArray<UserSession> *sessions, uint32_t id)
{
   for (UserSession *session : *sessions)
      if (session->id == id)
         return session;
   return nullptr;
}

// What each session agent tells about its session.
static void AddSessionAgents(ObjectArray<UserSession> *sessions, const Table &agents)
{
   int idColumn = agents.getColumnIndex(L"SESSION_ID");
   int nameColumn = agents.getColumnIndex(L"SESSION_NAME");
   int typeColumn = agents.getColumnIndex(L"AGENT_TYPE");
   int pidColumn = agents.getColumnIndex(L"AGENT_PID");
   int widthColumn = agents.getColumnIndex(L"SCREEN_WIDTH");
   int heightColumn = agents.getColumnIndex(L"SCREEN_HEIGHT");
   int depthColumn = agents.getColumnIndex(L"SCREEN_BPP");
   bool hasScreen = (widthColumn != -1) && (heightColumn != -1) && (depthColumn != -1);
   for (int row = 0; row < agents.getNumRows(); row++)
   {
      UserSession *session = FindSession(sessions, agents.getAsUInt(row, idColumn));
      if (session == nullptr)
         continue;
      session->agentPID = agents.getAsUInt(row, pidColumn);
      session->agentType = agents.getAsInt(row, typeColumn);
      session->sessionName = agents.getAsString(row, nameColumn);
      int32_t width = agents.getAsInt(row, widthColumn);
      int32_t height = agents.getAsInt(row, heightColumn);
      int32_t depth = agents.getAsInt(row, depthColumn);
      if (hasScreen && (width > 0) && (height > 0) && (depth > 0))
      {
         session->displayWidth = width;
         session->displayHeight = height;
         session->displayColorDepth = depth;
      }
   }
}

uint32_t AgentConnection::getUserSessions(ObjectArray<UserSession> **sessions)
{
   *sessions = nullptr;
   Table *table;
   uint32_t rcc = getTable(SESSIONS_NAME, &table);
   if (rcc == ERR_SUCCESS)
   {
      std::unique_ptr<Table> owner(table);
      *sessions = SessionsFromTable(*table);
      // Agents that put the session agents into the table need no second request.
      if (table->getColumnIndex(L"AGENT_TYPE") != -1)
         return ERR_SUCCESS;
   }
   else if (rcc == ERR_UNKNOWN_METRIC)
   {
      StringList *lines;
      rcc = getList(SESSIONS_NAME, &lines);
      if (rcc != ERR_SUCCESS)
         return rcc;
      std::unique_ptr<StringList> owner(lines);
      *sessions = SessionsFromList(*lines);
   }
   else
   {
      return rcc;
   }

   Table *agents;
   if (getTable(L"Agent.SessionAgents", &agents) == ERR_SUCCESS)
   {
      std::unique_ptr<Table> owner(agents);
      AddSessionAgents(*sessions, *agents);
   }
   return ERR_SUCCESS;
}
