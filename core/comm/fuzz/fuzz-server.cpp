// The fuzz targets' server core: a fresh SQLite database from the creation script, the data
// writer, one managed node, and the events and log rows the inputs leave cleared away.
#include "fuzz-server.h"

#include <ovcore-events-builder.h>
#include <ovcore-events-templates.h>
#include <ovcore-datacoll.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-insert.h>
#include <ovcore-server-folder-connections.h>
#include <ovcore-server.h>

#include <ovdb.h>
#include <ovdbmgr.h>
#include <ovsrvagent.h>
#include <ovsrvflags.h>
#include <ovthreadpool.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace
{
// A node the trap and agent paths accept: managed, with a status.
class FuzzNode : public Node
{
 public:
   using Node::Node;
   void makeNormal() { m_status = STATUS_NORMAL; }
};

[[noreturn]] void Fail(const char *what)
{
   fprintf(stderr, "fuzz server: %s\n", what);
   abort();
}

std::string s_databaseFile;

// The server's threads run to the end, so the run leaves without the static
// destructors, which would wait for them; the fuzzer's own exits on a finding
// bypass this.
void LeaveAtExit()
{
   for (const char *suffix : {"", "-wal", "-shm"})
      unlink((s_databaseFile + suffix).c_str());
   _exit(0);
}

void OpenDatabase()
{
   char path[] = "/tmp/ovfuzz-db.XXXXXX";
   int fd = mkstemp(path);
   if (fd < 0)
      Fail("cannot create the database file");
   close(fd);
   s_databaseFile = path;
   DBInit();
   db_driver_t *driver = DBLoadDriver(L"sqlite", L"", nullptr, nullptr);
   if (driver == nullptr)
      Fail("cannot load the SQLite driver");
   if (!DBConnectionPoolStartup(driver, L"", String(path).cstr(), L"", L"", nullptr, 1, 4, 60, 3600))
      Fail("cannot open the database");
   g_dbSyntax = DB_SYNTAX_SQLITE;
}

void RunCreationScript()
{
   std::ifstream in(FUZZ_SCHEMA_SCRIPT);
   if (!in.good())
      Fail("no creation script");
   std::stringstream text;
   text << in.rdbuf();
   for (const std::string &statement : SplitSQLBatch(text.str()))
      ExecuteFuzzSQL(String(statement.c_str()).cstr());
}
} // namespace

const InetAddress &FuzzNodeAddress()
{
   static const InetAddress address = InetAddress::parse(L"10.0.0.1");
   return address;
}

void ExecuteFuzzSQL(const wchar_t *sql)
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   bool done = DBQuery(hdb, sql);
   DBConnectionPoolReleaseConnection(hdb);
   if (!done)
      Fail("a statement failed");
}

std::shared_ptr<Node> StartFuzzServer()
{
   static std::shared_ptr<Node> node;
   if (node != nullptr)
      return node;
   OpenDatabase();
   RunCreationScript();
   ConnectServerFolders();
   if (!LoadEventTemplates())
      Fail("cannot load the event templates");
   SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
   g_mainThreadPool = ThreadPoolCreate(L"MAIN", 1, 2);
   g_agentConnectionThreadPool = ThreadPoolCreate(L"AGENT", 1, 2);
   StartDBWriter();
   auto fuzzNode = std::make_shared<FuzzNode>(L"fuzz-node", FuzzNodeAddress(), 0);
   fuzzNode->makeNormal();
   NetObjInsert(fuzzNode, true, false);
   node = fuzzNode;
   atexit(LeaveAtExit);
   return node;
}

void CollectFuzzOutput()
{
   for (Event *event = g_eventQueue.get(); event != nullptr; event = g_eventQueue.get())
   {
      const EventParameters &parameters = event->getParameters();
      for (int i = 0; i < parameters.size(); i++)
         (void)wcslen(parameters.getValue(i));
      delete event;
   }
   static unsigned s_inputs = 0;
   if (++s_inputs % 10000 == 0)
   {
      for (const wchar_t *table : {L"snmp_trap_log", L"idata", L"raw_dci_values", L"syslog", L"win_event_log"})
         ExecuteFuzzSQL((std::wstring(L"DELETE FROM ") + table).c_str());
   }
}
