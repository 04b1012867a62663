// Two real servers as a high-availability pair on one PostgreSQL database,
// for the pair's tests and its benchmark: node A on 127.0.0.1, node B on
// 127.0.0.2, their peer channels on ports the kernel had free, each node
// under a supervisor that starts it again at once after an exit with 94, as
// the service manager does after its pause. The database is made fresh and
// dropped at the end.
#pragma once

#include "orvaned-process.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

struct HAPairDatabase
{
   std::string host, port, user; // host: an address or the socket's folder
   std::string database;         // where the pair's own database is made
};

struct HALeaseTimingSettings
{
   int refresh, validity, margin;
};

// The timings the tests run: the fast one, and the product's default.
constexpr HALeaseTimingSettings HA_FAST_TIMING = {1, 3, 1};
constexpr HALeaseTimingSettings HA_DEFAULT_TIMING = {5, 20, 3};

bool WaitUntilTrue(const std::function<bool()> &condition, int timeoutSeconds);

class SupervisedNode
{
 public:
   SupervisedNode(const std::string &name, const std::string &config, const TestFolder &folder);
   ~SupervisedNode();
   SupervisedNode(const SupervisedNode &) = delete;
   SupervisedNode &operator=(const SupervisedNode &) = delete;

   void start();
   // A normal shutdown from the node's console and no restart after it; the
   // last exit code.
   int stop();
   void signal(int number);
   // The answer of the node's console to the command.
   std::string console(const std::string &command);
   std::vector<int> exits();
   size_t starts();
   std::string log() const;
   bool logHolds(const std::string &text, size_t count = 1, int timeoutSeconds = 60) const;

 private:
   bool running();
   OrvanedProcess *current();
   std::unique_ptr<OrvanedProcess> launch();
   void supervise();

   std::string m_name;
   std::string m_config;
   const TestFolder &m_folder;
   std::mutex m_lock;
   std::unique_ptr<OrvanedProcess> m_process;
   std::vector<std::unique_ptr<OrvanedProcess>> m_retired;
   std::vector<int> m_exits;
   size_t m_starts = 0;
   std::atomic<bool> m_supervising{true};
   std::thread m_supervisor;
};

class HAPair
{
 public:
   HAPair(const TestFolder &folder, const HAPairDatabase &database, HALeaseTimingSettings timing);
   ~HAPair();

   // Both nodes serve the web API, with its module, each on its own address
   // and a port the system chooses; asked before prepare().
   void serveWebApi() { m_webApi = true; }
   // The database, the certificate and both configurations; the reason when
   // something cannot be made.
   std::string prepare();
   // A server configuration variable set with the database manager, before
   // the nodes start; the reason when it cannot be set.
   std::string set(const std::string &name, const std::string &value) const;
   // What the database manager printed at init, the administrator's password
   // among it.
   const std::string &initOutput() const { return m_initOutput; }
   const std::string &databaseName() const { return m_name; }
   // A active with term 1, then B a standby that A sees connected; the
   // reason when that does not come about.
   std::string startBoth();

   SupervisedNode &a() { return *m_a; }
   SupervisedNode &b() { return *m_b; }
   // Runs ovadm against the node that holds the administration port (A,
   // started first).
   RunResult ovadm(const std::vector<std::string> &arguments) const;

   // Rows of a query on the pair's database, each as its columns joined by "|".
   std::set<std::string> rows(const std::string &query) const;
   std::string value(const std::string &query) const;
   // "term|holder name" of the lease row.
   std::string leaseHolder() const;
   // "id|name" of every object in the node's memory.
   static std::set<std::string> objectsInMemory(SupervisedNode *node);

 private:
   std::string writeConfig(const std::string &name, const std::string &address, uint16_t port, const std::string &peer, uint16_t peerPort);
   bool execute(const std::string &statement, bool onPairDatabase) const;
   std::string connectionText(bool onPairDatabase) const;

   const TestFolder &m_folder;
   HAPairDatabase m_database;
   HALeaseTimingSettings m_timing;
   std::string m_name;
   bool m_created = false;
   bool m_webApi = false;
   std::string m_configA;
   std::string m_initOutput;
   std::unique_ptr<SupervisedNode> m_a, m_b;
};
