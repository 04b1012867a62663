// Growing the scale benchmark's databases through a real server's web API:
// nodes one by one from one client (each creation timed), then their items
// from several clients, a clean shutdown and a copy at each size.
#include "scale-databases.h"

#include "web-api-client.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <unistd.h>

namespace
{
// The creation flags a web API client sends to switch off ICMP (0x1), the
// agent (0x2), SNMP (0x4), EtherNet/IP (0x40), SSH (0x200), Modbus TCP
// (0x400) and VNC (0x800): the first configuration poll of a node finds
// nothing to ask and no poll reaches the network.
const uint32_t NO_PROTOCOLS = 0x0E47;

// Guards against a hang only: creations took seconds each on a large
// database while its schema grew with every node.
const int CREATION_TIMEOUT_SECONDS = 300;

std::string NodeAddress(int index)
{
   return "10." + std::to_string(index / 62500) + "." + std::to_string(index / 250 % 250) + "." + std::to_string(index % 250 + 1);
}

bool SwitchToSingleTable(const std::string &database)
{
   sqlite3 *db = nullptr;
   bool done = sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
               sqlite3_exec(db, "UPDATE metadata SET var_value='1' WHERE var_name='SingleTablePerfData'", nullptr, nullptr, nullptr) == SQLITE_OK;
   // The UPDATE succeeds even when it matches no row, so the count of changed rows decides whether
   // the variable has to be inserted. A row that already held '1' still counts as changed and is
   // not inserted twice.
   if (done && sqlite3_changes(db) == 0)
      done = sqlite3_exec(db, "INSERT INTO metadata (var_name,var_value) VALUES ('SingleTablePerfData','1')", nullptr, nullptr, nullptr) ==
             SQLITE_OK;
   sqlite3_close(db);
   return done;
}

// The server of one growth, started again for each size on the same files.
class GrowingServer
{
 public:
   // m_files is made from m_folder, which works because m_folder is declared before it: members
   // are initialised in the order of their declaration, not of this list.
   explicit GrowingServer(DataLayout layout) : m_layout(layout), m_files(WriteServerFiles(m_folder, m_folder.path("orvane.db"))) {}
   ~GrowingServer() { stop(); }

   bool install()
   {
      RunResult init = RunOrvaned({"-c", m_files.config, "init", "sqlite"}, m_folder, ServerEnvironment(), OVDBMGR_PATH);
      RunResult set = RunOrvaned({"-c", m_files.config, "set", "Client.ListenerPort", "0"}, m_folder, ServerEnvironment(), OVDBMGR_PATH);
      m_password = InitialAdminPassword(init.output);
      if (init.exitCode != 0 || set.exitCode != 0 || m_password.empty())
      {
         fprintf(stderr, "database not made: %s%s\n", init.output.c_str(), set.output.c_str());
         return false;
      }
      if (m_layout == DataLayout::SingleTable && !SwitchToSingleTable(m_files.database))
      {
         fprintf(stderr, "cannot switch the database to the single-table layout\n");
         return false;
      }
      return true;
   }

   // Leaves a logged-in session for createNode() and createItems(). When the login yields no
   // token, the process stays in m_process for stop() or the destructor to end.
   bool start()
   {
      // The log of the previous run also holds the awaited line and a port. Left in place, it
      // would end the wait before the new server is up and could give the old port.
      unlink(m_files.log.c_str());
      m_process = std::make_unique<OrvanedProcess>(std::vector<std::string>{"-c", m_files.config}, m_folder, ServerEnvironment());
      if (!WaitForFileText(m_files.log, "Orvane Server started", START_TIMEOUT_SECONDS))
      {
         fprintf(stderr, "server did not start: %s\n", ReadFile(m_files.log).substr(0, 4000).c_str());
         return false;
      }
      // The configuration asks for port 0, so the port can differ at each start and is known only
      // from the log; the endpoint and the token are therefore renewed here.
      m_endpoint = WebEndpoint{"127.0.0.1", LoggedWebApiPort(ReadFile(m_files.log))};
      m_token = WebLogin(m_endpoint, m_password);
      return !m_token.empty();
   }

   // True when no server runs, so the destructor can follow an explicit stop() without effect.
   // Only exit code 0 counts as a clean end; m_process is cleared either way, and a second call
   // then returns true.
   bool stop()
   {
      if (m_process == nullptr)
         return true;
      m_process->sendLine("down");
      bool ended = m_process->waitForExit(START_TIMEOUT_SECONDS) == 0;
      m_process.reset();
      return ended;
   }

   // The node's id; 0, with the answer printed, when it was refused.
   uint32_t createNode(int index, double *milliseconds) const
   {
      std::string body = "{\"class\":\"Node\",\"name\":\"scale-" + std::to_string(index) + "\",\"ipAddress\":\"" + NodeAddress(index) +
                         "\",\"creationFlags\":" + std::to_string(NO_PROTOCOLS) + "}";
      // The body is built before the clock starts, so the time covers only the request and its
      // reply. It is stored before the status is looked at, as the refusal message prints it too.
      auto begin = std::chrono::steady_clock::now();
      WebReply reply = WebRequest(m_endpoint, "POST", "/v1/objects", m_token, body, CREATION_TIMEOUT_SECONDS);
      *milliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
      if (reply.status == 201)
         return LocatedId(reply);
      fprintf(stderr, "node %d refused after %.0f ms: status %d %s\n", index + 1, *milliseconds, reply.status, reply.body.substr(0, 500).c_str());
      return 0;
   }

   // Pushed items: their caches read the history at every start.
   bool createItems(uint32_t nodeId, int count) const
   {
      for (int k = 0; k < count; k++)
      {
         std::string body = "{\"type\":\"item\",\"name\":\"Scale.Item." + std::to_string(k) + "\",\"origin\":\"push\",\"dataType\":\"int64\"}";
         if (WebRequest(m_endpoint, "POST", "/v1/objects/" + std::to_string(nodeId) + "/data-collection/configuration", m_token, body,
                        CREATION_TIMEOUT_SECONDS)
                 .status != 201)
            return false;
      }
      return true;
   }

   const std::string &database() const { return m_files.database; }

 private:
   DataLayout m_layout;
   TestFolder m_folder;
   ServerFiles m_files;
   std::unique_ptr<OrvanedProcess> m_process;
   std::string m_password;
   WebEndpoint m_endpoint;
   std::string m_token;
};

// Clients take the next node as they become free rather than a fixed portion each. They call
// createItems() on one server object at once, which only reads the endpoint and the token.
bool CreateItems(const GrowingServer &server, const std::vector<uint32_t> &nodes, const GrowthOptions &options)
{
   std::atomic<size_t> next{0};
   std::atomic<bool> failed{false};
   std::vector<std::thread> clients;
   for (int t = 0; t < options.itemThreads; t++)
      clients.emplace_back(
          [&]
          {
             // next++ hands each index to one client only. After a refusal the other clients
             // finish the node in hand and take no further one. The counter may run past the end,
             // which the size check absorbs.
             for (size_t i = next++; i < nodes.size() && !failed; i = next++)
                if (!server.createItems(nodes[i], options.itemsPerNode))
                   failed = true;
          });
   // The threads hold references to the locals above, so they must end before this function
   // returns.
   for (std::thread &client : clients)
      client.join();
   return !failed;
}

} // namespace

const char *LayoutName(DataLayout layout)
{
   return (layout == DataLayout::SingleTable) ? "single-table layout" : "default layout";
}

ServerFiles WriteServerFiles(const TestFolder &folder, const std::string &database)
{
   ServerFiles files = WriteServerFilesOn(folder, "DBDriver = sqlite\nDBName = " + database + "\n");
   files.database = database;
   return files;
}

ServerFiles WriteServerFilesOn(const TestFolder &folder, const std::string &databaseSettings)
{
   ServerFiles files{"", "", folder.path("orvaned.log")};
   files.config = folder.writeFile("orvaned.conf", "[server]\n" + databaseSettings + "LogFile = " + files.log +
                                                       "\nDataDirectory = " + folder.path("data") +
                                                       "\nLocalAdminInterface = no\nCreateCrashDumps = no\nModule = restapi\n"
                                                       "[RESTAPI]\nPort = 0\nAddress = 127.0.0.1\n");
   return files;
}

Environment ServerEnvironment()
{
   return {std::string("ORVANE_LIBDIR=") + ORVANE_LIB_DIR};
}

std::string SnapshotPath(const std::string &directory, DataLayout layout, int nodes)
{
   return directory + "/" + ((layout == DataLayout::SingleTable) ? "single-" : "default-") + std::to_string(nodes) + ".db";
}

std::string NoItemsSnapshotPath(const std::string &directory, DataLayout layout, int nodes)
{
   return directory + "/" + ((layout == DataLayout::SingleTable) ? "single-" : "default-") + std::to_string(nodes) + "-no-items.db";
}

bool GrowDatabases(DataLayout layout, const std::vector<int> &sizes, const GrowthOptions &options, const std::string &directory,
                   Growth *growth)
{
   GrowingServer server(layout);
   if (!server.install())
      return false;
   // Runs on across the sizes: for sizes 1000 and 5000 the second round makes the nodes with
   // indexes 1000 to 4999.
   int made = 0;
   for (int size : sizes)
   {
      if (!server.start())
         return false;
      // Only the nodes of this round, so those of smaller sizes, which have their items already,
      // get none again.
      std::vector<uint32_t> nodes;
      for (; made < size; made++)
      {
         double milliseconds;
         uint32_t id = server.createNode(made, &milliseconds);
         if (id == 0)
            return false;
         growth->nodeCreationMs.push_back(milliseconds);
         nodes.push_back(id);
         if ((made + 1) % 1000 == 0)
            fprintf(stderr, "%s: %d nodes made, the last in %.1f ms, the slowest of the last thousand in %.1f ms\n", LayoutName(layout),
                    made + 1, milliseconds, *std::max_element(growth->nodeCreationMs.end() - 1000, growth->nodeCreationMs.end()));
      }
      // The server is stopped for the copy and started again for the items; the ids in nodes stay
      // valid because it comes back on the same database.
      if (size == sizes.back() && !(server.stop() && CopyDatabase(server.database(), NoItemsSnapshotPath(directory, layout, size)) &&
                                    server.start()))
      {
         fprintf(stderr, "%s: no copy without items\n", LayoutName(layout));
         return false;
      }
      if (!CreateItems(server, nodes, options))
      {
         fprintf(stderr, "%s: an item was refused\n", LayoutName(layout));
         return false;
      }
      if (!server.stop())
      {
         fprintf(stderr, "%s: the server did not stop\n", LayoutName(layout));
         return false;
      }
      if (!CopyDatabase(server.database(), SnapshotPath(directory, layout, size)))
         return false;
   }
   return true;
}

bool CopyDatabase(const std::string &from, const std::string &to)
{
   std::error_code error;
   for (const char *suffix : {"", "-wal"})
   {
      // copy_file refuses an existing target, so the old one goes first. The removal does not
      // depend on the source having such a file: a log left by an earlier copy would otherwise
      // stay beside a new database it does not belong to.
      std::filesystem::remove(to + suffix, error);
      if (std::filesystem::exists(from + suffix))
         std::filesystem::copy_file(from + suffix, to + suffix, error);
   }
   return !error;
}
