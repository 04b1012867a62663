// The pair's database, configurations and supervisors (see ha-pair.h). SQL
// goes through libpq, so the benchmark build, which has no test database
// library, shares this file.
#include "ha-pair.h"

#include <libpq-fe.h>

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <netinet/in.h>
#include <sstream>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
// The servers, the database manager and ovadm all start with this environment; launch() adds one
// more entry for the servers.
Environment ToolEnvironment()
{
   return {std::string("ORVANE_LIBDIR=") + ORVANE_LIB_DIR};
}

// A port the kernel had free on the address a moment ago.
uint16_t FreePort(const char *address)
{
   int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
   sockaddr_in a = {};
   a.sin_family = AF_INET;
   inet_pton(AF_INET, address, &a.sin_addr);
   socklen_t size = sizeof(a);
   uint16_t port = 0;
   // The port in the address is still zero from the initializer, so bind() lets the kernel choose
   // one and getsockname() reads the choice back. If either fails, the result is 0.
   if (bind(s, reinterpret_cast<sockaddr *>(&a), sizeof(a)) == 0 && getsockname(s, reinterpret_cast<sockaddr *>(&a), &size) == 0)
      port = ntohs(a.sin_port);
   close(s);
   return port;
}

size_t CountOf(const std::string &text, const std::string &what)
{
   size_t count = 0;
   // The search goes on one character after a hit, so overlapping hits count too: "aa" is found
   // twice in "aaa".
   for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
      count++;
   return count;
}
} // namespace

// Asks the condition at once and then about every 100 ms, so it runs at least once even with a
// timeout of 0. The time is looked at only after a failed ask, so a slow condition can stretch the
// wait past the timeout. The steady clock keeps changes of the system time out of it.
bool WaitUntilTrue(const std::function<bool()> &condition, int timeoutSeconds)
{
   auto end = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
   while (!condition())
   {
      if (std::chrono::steady_clock::now() > end)
         return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
   }
   return true;
}

// The folder is kept by reference and must outlive the node.
SupervisedNode::SupervisedNode(const std::string &name, const std::string &config, const TestFolder &folder)
    : m_name(name), m_config(config), m_folder(folder)
{
}

// Destroying a std::thread that is still joinable ends the program, so stop() has to join the
// supervisor here. After a test's own stop() this second call finds nothing running and nothing to
// join.
SupervisedNode::~SupervisedNode()
{
   stop();
}

void SupervisedNode::start()
{
   {
      // The first process exists before the supervisor thread does, so supervise() never finds
      // m_process empty, and starts() is at least 1 when start() returns.
      std::lock_guard<std::mutex> guard(m_lock);
      m_process = launch();
   }
   m_supervisor = std::thread([this] { supervise(); });
}

// Only the supervisor waits for the process, so exits are counted there.
int SupervisedNode::stop()
{
   // Cleared before the look at running(): from here on an exit with 94 is final. If the
   // supervisor has just read true, it holds m_lock until the replacement is launched, so
   // running() waits for it and the replacement is shut down too.
   m_supervising = false;
   // A fenced node may end by itself between the look and the line.
   if (running())
   {
      current()->offerLine("down");
      if (!WaitUntilTrue([this] { return !running(); }, PROCESS_TIMEOUT_SECONDS))
         signal(SIGKILL);
   }
   // Joined before the lock is taken, because the supervisor needs m_lock to record the exit.
   // Afterwards m_exits is empty, and the result -1, only for a node that was never started.
   if (m_supervisor.joinable())
      m_supervisor.join();
   std::lock_guard<std::mutex> guard(m_lock);
   return m_exits.empty() ? -1 : m_exits.back();
}

void SupervisedNode::signal(int number)
{
   // A process halted by SIGSTOP has not exited and still counts as running, so a later SIGCONT
   // reaches it.
   if (running())
      current()->sendSignal(number);
}

std::string SupervisedNode::console(const std::string &command)
{
   if (!running())
      return "";
   OrvanedProcess *process = current();
   // Only output after this mark counts, or the prompt of an earlier command would end the wait at
   // once. Without a new prompt in 30 seconds, whatever has come by then is returned.
   size_t before = process->output().size();
   process->sendLine(command);
   WaitUntilTrue([&] { return process->output().find("orvaned: ", before) != std::string::npos; }, 30);
   return process->output().substr(before);
}

std::vector<int> SupervisedNode::exits()
{
   std::lock_guard<std::mutex> guard(m_lock);
   return m_exits;
}

size_t SupervisedNode::starts()
{
   std::lock_guard<std::mutex> guard(m_lock);
   return m_starts;
}

std::string SupervisedNode::log() const
{
   return ReadFile(m_folder.path(m_name + ".log"));
}

bool SupervisedNode::logHolds(const std::string &text, size_t count, int timeoutSeconds) const
{
   // Counts over the whole log each time, so a caller waiting for a line that was already written
   // once asks for a count of 2.
   return WaitUntilTrue([&] { return CountOf(log(), text) >= count; }, timeoutSeconds);
}

bool SupervisedNode::running()
{
   std::lock_guard<std::mutex> guard(m_lock);
   // Each launch raises m_starts and each recorded exit adds to m_exits, so 2 starts and 1 exit
   // mean that the second process is up. An exit shows here only once the supervisor has recorded
   // it.
   return m_process != nullptr && m_exits.size() < m_starts;
}

// Callers use the pointer after the lock is released. It stays valid over a restart because
// supervise() moves the old process to m_retired, which is not emptied before the node is
// destroyed.
OrvanedProcess *SupervisedNode::current()
{
   std::lock_guard<std::mutex> guard(m_lock);
   return m_process.get();
}

std::unique_ptr<OrvanedProcess> SupervisedNode::launch()
{
   // The caller holds m_lock, which is not recursive, so it must not be taken again here.
   m_starts++;
   // The node's database sessions carry its name, so a test can end those of one node.
   Environment environment = ToolEnvironment();
   environment.push_back("PGAPPNAME=orvane-" + m_name);
   return std::make_unique<OrvanedProcess>(std::vector<std::string>{"-c", m_config, "-D", "4"}, m_folder, environment);
}

void SupervisedNode::supervise()
{
   for (;;)
   {
      // The wait runs without m_lock, so the other methods are not held up; -1 means that there is
      // no exit to record yet.
      int code = current()->waitForExit(1);
      if (code == -1)
         continue;
      // The exit, the retirement and the new launch share one lock, so running() shows no gap
      // between a fenced process and its successor. A code other than 94, such as 137 after
      // SIGKILL (128 + 9), ends the supervision.
      std::lock_guard<std::mutex> guard(m_lock);
      m_exits.push_back(code);
      if (code != 94 || !m_supervising)
         return;
      m_retired.push_back(std::move(m_process));
      m_process = launch();
   }
}

// The process number keeps pairs that run at the same time on separate databases, and a name like
// hapair_4711 needs no quotes in SQL.
HAPair::HAPair(const TestFolder &folder, const HAPairDatabase &database, HALeaseTimingSettings timing)
    : m_folder(folder), m_database(database), m_timing(timing), m_name("hapair_" + std::to_string(getpid()))
{
}

HAPair::~HAPair()
{
   // The nodes go first, since their destructors shut the servers down. PostgreSQL refuses to drop
   // a database with open sessions, so FORCE ends those that remain, and the statement runs from
   // the other database because a session cannot drop its own.
   m_a.reset();
   m_b.reset();
   if (m_created)
      execute("DROP DATABASE IF EXISTS " + m_name + " WITH (FORCE)", false);
}

std::string HAPair::connectionText(bool onPairDatabase) const
{
   return "host=" + m_database.host + " port=" + m_database.port + " user=" + m_database.user +
          " dbname=" + (onPairDatabase ? m_name : m_database.database);
}

// Takes one statement per call: PostgreSQL runs several in one string as a single transaction,
// where CREATE DATABASE and DROP DATABASE are refused. False stands for a failed connection as
// well as a failed statement.
bool HAPair::execute(const std::string &statement, bool onPairDatabase) const
{
   PGconn *connection = PQconnectdb(connectionText(onPairDatabase).c_str());
   bool done = false;
   if (PQstatus(connection) == CONNECTION_OK)
   {
      PGresult *result = PQexec(connection, statement.c_str());
      done = PQresultStatus(result) == PGRES_COMMAND_OK || PQresultStatus(result) == PGRES_TUPLES_OK;
      PQclear(result);
   }
   PQfinish(connection);
   return done;
}

// The set folds equal rows into one and sorts them as text, so a query whose rows are to be
// counted must select something unique. A failed connection or query gives an empty set, just like
// no rows, and a NULL reads as an empty string.
std::set<std::string> HAPair::rows(const std::string &query) const
{
   std::set<std::string> lines;
   PGconn *connection = PQconnectdb(connectionText(true).c_str());
   if (PQstatus(connection) == CONNECTION_OK)
   {
      PGresult *result = PQexec(connection, query.c_str());
      for (int row = 0; PQresultStatus(result) == PGRES_TUPLES_OK && row < PQntuples(result); row++)
      {
         std::string line;
         for (int column = 0; column < PQnfields(result); column++)
            line += (column > 0 ? "|" : "") + std::string(PQgetvalue(result, row, column));
         lines.insert(line);
      }
      PQclear(result);
   }
   PQfinish(connection);
   return lines;
}

std::string HAPair::value(const std::string &query) const
{
   std::set<std::string> lines = rows(query);
   // With several rows this is the first in text order, where "10" comes before "9".
   return lines.empty() ? "" : *lines.begin();
}

std::string HAPair::leaseHolder() const
{
   return value("SELECT term,holder_name FROM ha_lease WHERE lease_id=1");
}

// The two nodes get the same database but their own log and data folder. The log path must match
// the one SupervisedNode::log() reads, and "node-" plus the name is what leaseHolder() shows.
std::string HAPair::writeConfig(const std::string &name, const std::string &address, uint16_t port, const std::string &peer,
                                uint16_t peerPort)
{
   std::ostringstream text;
   text << "[server]\nDBDriver = pgsql\nDBServer = " << m_database.host << ":" << m_database.port << "\nDBName = " << m_name
        << "\nDBLogin = " << m_database.user << "\nLogFile = " << m_folder.path(name + ".log") << "\nDataDirectory = "
        << m_folder.path(name + "-data") << "\nDumpDirectory = " << m_folder.path() << "\nListenAddress = " << address
        << "\nLocalAdminInterface = yes\nCreateCrashDumps = no\nServerCertificate = " << m_folder.path("certs/server.crt")
        << "\nServerCertificateKey = " << m_folder.path("certs/server.key") << "\n";
   // The Module line must come before [RESTAPI], while the [server] section is still open.
   if (m_webApi)
      text << "Module = restapi\n[RESTAPI]\nPort = 0\nAddress = " << address << "\n";
   else
      text << "[RESTAPI]\nEnable = no\n";
   text << "[CLUSTER]\nClusterMode = yes\n"
        << "NodeName = node-" << name << "\nNodeAddress = " << address << "\nPeerAddress = " << peer << "\nChannelPort = " << port
        << "\nPeerPort = " << peerPort << "\nLeaseRefreshInterval = " << m_timing.refresh << "\nLeaseValidity = " << m_timing.validity
        << "\nFenceMargin = " << m_timing.margin << "\n";
   return m_folder.writeFile(name + ".conf", text.str());
}

std::string HAPair::prepare()
{
   // A database of this live process's name is a leftover of a run that
   // was killed under the same process number.
   if (!execute("DROP DATABASE IF EXISTS " + m_name, false) || !execute("CREATE DATABASE " + m_name, false))
      return "cannot create database " + m_name;
   // Set as soon as the database exists, so that it is dropped even when a later step fails.
   m_created = true;
   if (system(("bash " + std::string(ORVANE_SOURCE_DIR) + "/scripts/tunnel-test-certs.sh " + m_folder.path("certs")).c_str()) != 0)
      return "cannot make the server certificate";
   uint16_t portA = FreePort("127.0.0.1"), portB = FreePort("127.0.0.2");
   // The addresses and ports are mirrored: the channel port of one node is the peer port of the
   // other.
   m_configA = writeConfig("a", "127.0.0.1", portA, "127.0.0.2", portB);
   std::string configB = writeConfig("b", "127.0.0.2", portB, "127.0.0.1", portA);
   RunResult init = RunOrvaned({"-c", m_configA, "init", "pgsql"}, m_folder, ToolEnvironment(), OVDBMGR_PATH);
   if (init.exitCode != 0)
      return "init failed: " + init.output;
   m_initOutput = init.output;
   // The pair's folder is an allowed script location because the tests write the scripts they run
   // through ovadm there.
   const std::pair<const char *, std::string> variables[] = {{"Objects.SyncInterval", "1"},
                                                             {"Server.Security.RestrictLocalConsoleAccess", "0"},
                                                             {"DebugConsole.AllowedScriptLocations", m_folder.path()}};
   for (const auto &[name, value] : variables)
   {
      std::string failure = set(name, value);
      if (!failure.empty())
         return failure;
   }
   m_a = std::make_unique<SupervisedNode>("a", m_configA, m_folder);
   m_b = std::make_unique<SupervisedNode>("b", configB, m_folder);
   return "";
}

std::string HAPair::set(const std::string &name, const std::string &value) const
{
   // Naming A's configuration is enough for both nodes, since both use the same database. It is
   // written in prepare(), so this cannot be called earlier.
   RunResult set = RunOrvaned({"-c", m_configA, "set", name, value}, m_folder, ToolEnvironment(), OVDBMGR_PATH);
   return (set.exitCode == 0) ? "" : "set failed: " + set.output;
}

std::string HAPair::startBoth()
{
   // B starts only after A is seen to hold the lease, so the roles are fixed. Term 1 can be
   // expected because the database is new.
   m_a->start();
   if (!m_a->logHolds("Server activation completed"))
      return "A did not activate:\n" + m_a->log();
   if (leaseHolder() != "1|node-a")
      return "lease is " + leaseHolder();
   m_b->start();
   if (!m_b->logHolds("Server is running in cluster standby mode"))
      return "B did not stand by:\n" + m_b->log();
   if (!WaitUntilTrue([&] { return m_a->console("ha status").find("Peer channel ....... : connected") != std::string::npos; }, 60))
      return "A does not see B:\n" + m_a->console("ha status");
   return "";
}

RunResult HAPair::ovadm(const std::vector<std::string> &arguments) const
{
   return RunOrvaned(arguments, m_folder, ToolEnvironment(), OVADM_PATH);
}

// Turns a line such as "0000001F 0x55d0c0a01230 Core switch" into "31|Core switch", the form
// rows() gives for an id and a name, so the two sets can be compared.
std::set<std::string> HAPair::objectsInMemory(SupervisedNode *node)
{
   std::set<std::string> objects;
   std::istringstream lines(node->console("show index id"));
   std::string line;
   while (std::getline(lines, line))
   {
      std::istringstream words(line);
      std::string id, pointer;
      // Leaves out the lines that are not index entries, such as the prompt.
      if (!(words >> id >> pointer) || id.size() != 8 || pointer.rfind("0x", 0) != 0)
         continue;
      // The name is cut from the line and not read as a word, so the blanks inside it are kept.
      objects.insert(std::to_string(std::stoul(id, nullptr, 16)) + "|" + line.substr(line.find(pointer) + pointer.size() + 1));
   }
   return objects;
}
