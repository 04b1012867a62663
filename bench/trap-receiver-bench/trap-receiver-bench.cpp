// The trap receiver of the real server as operators run it (orvaned on a
// SQLite database made by the database manager, "SNMP.Traps.LogAll" on, so
// every trap is stored in snmp_trap_log) beside `snmptrapd -n` logging one
// line a trap to a file. Each run offers the same SNMPv2c traps at every
// rate to both, in alternating order, from a sender thread on a processor of
// its own while the receivers share theirs. A step's figures, once the
// receiver's count has settled: the traps stored (ours) or logged (theirs),
// the datagrams the kernel dropped from the receiver's socket
// (/proc/net/udp) and the CPU the receiver used per trap; what was lost
// beyond the kernel's drops was lost inside the receiver. Medians of the
// runs, and the runs that lost nothing.
//   trap-receiver-bench [-r RUNS] [-n TRAPS] [-R RECEIVER-CPUS] [-S SENDER-CPU] [-b BUILD-DIR of another orvaned]
#include "bench-cpu-time.h"
#include "bench-receiver-steps.h"
#include "bench-snmp-traps.h"
#include "orvaned-process.h"
#include "tunnel-bench/median.h"

#include <sqlite3.h>

#include <sched.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstdlib>
#include <functional>
#include <fstream>
#include <map>
#include <sstream>

namespace
{
const int RATES[] = {20000, 50000, 100000, 200000};

struct Options
{
   int runs = 5;
   int traps = 50000;
   std::string receiverCpus = "13";
   int senderCpu = 14;
   std::string buildDir;
};

cpu_set_t CpuSet(const std::string &list)
{
   cpu_set_t set;
   CPU_ZERO(&set);
   std::stringstream in(list);
   std::string item;
   while (std::getline(in, item, ','))
      CPU_SET(std::stoi(item), &set);
   return set;
}

// The kernel's drops of the UDP sockets bound to the port (the last column).
int64_t KernelDrops(uint16_t port)
{
   char local[8];
   snprintf(local, sizeof(local), ":%04X", port);
   int64_t drops = 0;
   for (const char *table : {"/proc/net/udp", "/proc/net/udp6"})
   {
      std::ifstream in(table);
      std::string line;
      std::getline(in, line);
      while (std::getline(in, line))
      {
         std::istringstream fields(line);
         std::string slot, address, field;
         fields >> slot >> address;
         if (!address.ends_with(local))
            continue;
         while (fields >> field)
            ;
         drops += std::stoll(field);
      }
   }
   return drops;
}

int64_t CountRows(const std::string &database)
{
   sqlite3 *db = nullptr;
   int64_t count = -1;
   if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK)
   {
      sqlite3_busy_timeout(db, 10000);
      sqlite3_stmt *statement = nullptr;
      if (sqlite3_prepare_v2(db, "SELECT count(*) FROM snmp_trap_log", -1, &statement, nullptr) == SQLITE_OK &&
          sqlite3_step(statement) == SQLITE_ROW)
         count = sqlite3_column_int64(statement, 0);
      sqlite3_finalize(statement);
   }
   sqlite3_close(db);
   return count;
}

// A receiver under test: how to count what it kept, its process and port.
struct Receiver
{
   const char *name;
   uint16_t port;
   pid_t pid;
   std::function<int64_t()> kept;
};

struct Step
{
   int64_t kept, kernelDrops;
   double cpuPerTrap;
};

Step Measure(const Receiver &receiver, const std::vector<std::vector<uint8_t>> &traps, int rate, int senderCpu)
{
   int64_t keptBefore = receiver.kept(), dropsBefore = KernelDrops(receiver.port);
   double cpuBefore = ProcessCpuSecondsOf(receiver.pid);
   std::thread sender(
       [&]
       {
          cpu_set_t own = CpuSet(std::to_string(senderCpu));
          sched_setaffinity(0, sizeof(own), &own);
          SendPaced(receiver.port, static_cast<int>(traps.size()), rate,
                    [&traps](int i, size_t *length)
                    {
                       *length = traps[i].size();
                       return traps[i].data();
                    });
       });
   sender.join();
   int64_t kept = SettledCount(receiver.kept) - keptBefore;
   Step step{kept, KernelDrops(receiver.port) - dropsBefore, (ProcessCpuSecondsOf(receiver.pid) - cpuBefore) / std::max<int64_t>(kept, 1)};
   fprintf(stderr, "trap-receiver-bench: %s at %d/s kept %lld of %zu, kernel drops %lld, %.2f us CPU a trap\n", receiver.name, rate,
           static_cast<long long>(kept), traps.size(), static_cast<long long>(step.kernelDrops), step.cpuPerTrap * 1e6);
   return step;
}

// Ports of this process: snmptrapd cannot tell which one it would bind to
// port 0.
uint16_t BenchPort(int offset)
{
   return static_cast<uint16_t>(30000 + (getpid() % 10000) * 2 + offset);
}

// On a database of its own; "SNMP.Traps.LogAll" stores the traps of a
// sender that is no node, which the bench's sender is.
class OurServer
{
 public:
   OurServer(const TestFolder &folder, const std::string &buildDir, uint16_t port)
   {
      std::string bin = buildDir.empty() ? std::string(ORVANED_PATH) : buildDir + "/bin/orvaned";
      std::string dbmgr = buildDir.empty() ? std::string(OVDBMGR_PATH) : buildDir + "/bin/ovdbmgr";
      m_environment = {"ORVANE_LIBDIR=" + (buildDir.empty() ? std::string(ORVANE_LIB_DIR) : buildDir + "/lib")};
      m_database = folder.path("orvane.db");
      m_config = folder.writeFile("orvaned.conf", "[server]\nDBDriver = sqlite\nDBName = " + m_database + "\nLogFile = " +
                                                      folder.path("orvaned.log") + "\nDataDirectory = " + folder.path("data") +
                                                      "\nDumpDirectory = " + folder.path() +
                                                      "\nLocalAdminInterface = no\nCreateCrashDumps = no\n");
      m_ready = RunOrvaned({"-c", m_config, "init", "sqlite"}, folder, m_environment, dbmgr).exitCode == 0 &&
                RunOrvaned({"-c", m_config, "set", "SNMP.Traps.ListenerPort", std::to_string(port)}, folder, m_environment, dbmgr)
                        .exitCode == 0 &&
                RunOrvaned({"-c", m_config, "set", "SNMP.Traps.LogAll", "1"}, folder, m_environment, dbmgr).exitCode == 0;
      if (!m_ready)
         return;
      m_process = std::make_unique<OrvanedProcess>(std::vector<std::string>{"-c", m_config, "-D", "1"}, folder, m_environment, bin);
      m_ready = m_process->waitForOutput("orvaned: ") && WaitForFileText(folder.path("orvaned.log"), "SNMP trap receiver started");
   }

   bool ready() const { return m_ready; }
   pid_t pid() const { return m_process->pid(); }
   const std::string &database() const { return m_database; }

 private:
   Environment m_environment;
   std::string m_database, m_config;
   std::unique_ptr<OrvanedProcess> m_process;
   bool m_ready = false;
};

class Snmptrapd
{
 public:
   Snmptrapd(const TestFolder &folder, uint16_t port) : m_log(folder.path("snmptrapd.log"))
   {
      std::string config = folder.writeFile("snmptrapd.conf", "disableAuthorization yes\n");
      std::string address = "udp:127.0.0.1:" + std::to_string(port);
      m_pid = fork();
      if (m_pid == 0)
      {
         execl("/usr/sbin/snmptrapd", "snmptrapd", "-f", "-n", "-C", "-c", config.c_str(), "-M", "/nonexistent", "-m", "",
               "-Lf", m_log.c_str(), "-F", "NOTIFY|%b\n", address.c_str(), static_cast<char *>(nullptr));
         _exit(127);
      }
   }
   ~Snmptrapd()
   {
      kill(m_pid, SIGTERM);
      waitpid(m_pid, nullptr, 0);
   }
   pid_t pid() const { return m_pid; }
   const std::string &log() const { return m_log; }

 private:
   std::string m_log;
   pid_t m_pid;
};

void PrintSummary(const char *name, int rate, const std::vector<Step> &steps, int traps)
{
   std::vector<double> kept, kernel, cpu;
   int lossless = 0;
   for (const Step &s : steps)
   {
      kept.push_back(static_cast<double>(s.kept));
      kernel.push_back(static_cast<double>(s.kernelDrops));
      cpu.push_back(s.cpuPerTrap * 1e6);
      if (s.kept >= traps)
         lossless++;
   }
   printf("%-9s %7d/s  kept %8.0f  lossless %d of %zu  kernel drops %7.0f  CPU %6.2f us/trap\n", name, rate, Median(kept), lossless,
          steps.size(), Median(kernel), Median(cpu));
}
} // namespace

int main(int argc, char **argv)
{
   Options options;
   for (int c; (c = getopt(argc, argv, "r:n:R:S:b:")) != -1;)
   {
      switch (c)
      {
         case 'r': options.runs = atoi(optarg); break;
         case 'n': options.traps = atoi(optarg); break;
         case 'R': options.receiverCpus = optarg; break;
         case 'S': options.senderCpu = atoi(optarg); break;
         case 'b': options.buildDir = optarg; break;
         default:
            fprintf(stderr, "usage: trap-receiver-bench [-r RUNS] [-n TRAPS] [-R RECEIVER-CPUS] [-S SENDER-CPU] [-b BUILD-DIR]\n");
            return 2;
      }
   }
   // The receivers inherit the processors; the sender thread takes its own.
   cpu_set_t receivers = CpuSet(options.receiverCpus);
   sched_setaffinity(0, sizeof(receivers), &receivers);
   TestFolder folder;
   uint16_t ourPort = BenchPort(0), theirPort = BenchPort(1);
   OurServer server(folder, options.buildDir, ourPort);
   if (!server.ready())
   {
      fprintf(stderr, "trap-receiver-bench: the server did not start\n");
      return 1;
   }
   Snmptrapd peer(folder, theirPort);
   std::vector<std::vector<uint8_t>> traps = EncodedTraps(SNMP_VERSION_2C, Agent{}, options.traps);
   Receiver ours{"orvaned", ourPort, server.pid(), [&server] { return CountRows(server.database()); }};
   Receiver theirs{"snmptrapd", theirPort, peer.pid(), [&peer] { return static_cast<int64_t>(NotificationLines(peer.log())); }};
   std::map<int, std::vector<Step>> ourSteps, theirSteps;
   for (int run = 0; run < options.runs; run++)
   {
      for (int rate : RATES)
      {
         bool oursFirst = (run % 2 == 0);
         for (int side = 0; side < 2; side++)
         {
            bool mine = (side == 0) == oursFirst;
            (mine ? ourSteps : theirSteps)[rate].push_back(Measure(mine ? ours : theirs, traps, rate, options.senderCpu));
         }
      }
   }
   for (int rate : RATES)
   {
      PrintSummary("orvaned", rate, ourSteps[rate], options.traps);
      PrintSummary("snmptrapd", rate, theirSteps[rate], options.traps);
   }
   return 0;
}
