// The lock handshake against the real configuration table, with the pauses
// replaced so that retries cost no time and a rival server can act inside
// them; a holder on a peer host is judged by a test agent and a listening
// port at the far end of a network namespace of the test's own.
#include "../db-lock.h"
#include "../ha-config.h"
#include "core-db-environment.h"
#include "log-capture.h"
#include "network-namespace.h"
#include "test-agent.h"

#include <ovcore-kernel-config.h>
#include <ovcore-kernel-dblock.h>
#include <ovcore-kernel-localhost.h>
#include <ovconfig.h>
#include <ovsrvflags.h>

#include <climits>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <netinet/in.h>
#include <optional>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// Reads the row itself rather than the configuration cache, so the tests see what another server
// would find in the table. The name goes into the SQL unescaped and must not contain a quote.
std::wstring Variable(const wchar_t *name)
{
   return QueryValue((std::wstring(L"SELECT var_value FROM config WHERE var_name='") + name + L"'").c_str());
}

// Deleting first makes this work whether or not the row exists. The cache is not told, as when
// another server writes the row.
void SetVariable(const wchar_t *name, const std::wstring &value)
{
   ExecuteSQL((std::wstring(L"DELETE FROM config WHERE var_name='") + name + L"'").c_str());
   ExecuteSQL((std::wstring(L"INSERT INTO config (var_name,var_value) VALUES ('") + name + L"','" + value + L"')").c_str());
}

// A process id that no process can have.
std::wstring UnusedPid()
{
   std::ifstream in("/proc/sys/kernel/pid_max");
   // Used when the file cannot be opened: 4194304 is the highest limit that 64-bit Linux allows.
   long pidMax = 4194304;
   in >> pidMax;
   // Linux hands out ids below pid_max, so with a limit of 32768 this gives 32769.
   return std::to_wstring(pidMax + 1);
}

std::wstring HostName()
{
   wchar_t name[256];
   return (GetLocalHostName(name, 256, false) != nullptr) ? name : L"";
}

class DatabaseLockTest : public testing::Test
{
 protected:
   void SetUp() override
   {
      // The tests share one table, so the lock rows and the flag left by the previous test are
      // cleared before each one.
      ExecuteSQL(L"DELETE FROM config WHERE var_name LIKE 'DBLock%'");
      ClearServerFlag(AF_DB_LOCKED);
      // The replacement returns at once instead of sleeping. It notes the requested length before
      // the rival acts, so m_pauses shows the steps of the handshake in order.
      SetDatabaseLockPause(
          [this](uint32_t ms)
          {
             m_pauses.push_back(ms);
             if (m_rival)
                m_rival(ms);
          });
   }

   void TearDown() override
   {
      // The replacement refers to this fixture object, which is destroyed after the test, so it
      // must not stay installed.
      SetDatabaseLockPause(nullptr);
      LoadClusterMode(false);
   }

   // Writes the four rows of a finished lock. The flag is 0 because any other value would read as
   // a handshake in progress, and the holder would not be judged.
   void holdLock(const std::wstring &status, const std::wstring &pid, const std::wstring &info = L"other-host Linux 6.1")
   {
      SetVariable(L"DBLockStatus", status);
      SetVariable(L"DBLockPID", pid);
      SetVariable(L"DBLockInfo", info);
      SetVariable(L"DBLockFlag", L"0");
   }

   void expectLockedByUs()
   {
      EXPECT_TRUE(IsServerFlagSet(AF_DB_LOCKED));
      EXPECT_EQ(Variable(L"DBLockStatus"), LocalLockHolderName());
      EXPECT_EQ(Variable(L"DBLockPID"), std::to_wstring(getpid()));
      EXPECT_EQ(Variable(L"DBLockFlag"), L"0");
   }

   std::vector<uint32_t> m_pauses;
   // Empty unless a test sets it. It runs inside each pause, so it can change the table between
   // two steps of the handshake; 500 ms is the wait after writing the flag, 1000 ms the wait
   // before another round.
   std::function<void(uint32_t)> m_rival;
};

TEST_F(DatabaseLockTest, EmptyTableIsUnlockedAndGetsLocked)
{
   LogCapture log;
   ASSERT_TRUE(AcquireDatabaseLock());
   expectLockedByUs();
   wchar_t description[512];
   GetServerSystemDescription(description, 512);
   EXPECT_EQ(Variable(L"DBLockInfo"), description);
   // A single pause of 500 ms means that the first round succeeded without a retry.
   EXPECT_EQ(m_pauses, std::vector<uint32_t>{500});
   EXPECT_TRUE(log.contains(L"Double lock first phase succeeded"));
   EXPECT_TRUE(log.contains(L"Database lock set"));
}

TEST_F(DatabaseLockTest, UnlockWritesTheUnlockedValues)
{
   ASSERT_TRUE(AcquireDatabaseLock());
   UnlockDatabase();
   EXPECT_EQ(Variable(L"DBLockStatus"), L"UNLOCKED");
   EXPECT_EQ(Variable(L"DBLockInfo"), L"");
   EXPECT_EQ(Variable(L"DBLockPID"), L"0");
   EXPECT_EQ(Variable(L"DBLockFlag"), L"0");

   // An unlocked table is locked again without waiting for anyone.
   ClearServerFlag(AF_DB_LOCKED);
   ASSERT_TRUE(AcquireDatabaseLock());
   expectLockedByUs();
}

TEST_F(DatabaseLockTest, OwnLockOfAServerThatIsGoneIsRemoved)
{
   // The lock may name this host by either form of holder name. A lock with this process's own id
   // counts as stale too: this process has not locked yet, so an earlier one with the same id must
   // have left it.
   struct Case
   {
      const char *name;
      std::wstring status;
      std::wstring pid;
   } cases[] = {{"recorded by address or name", LocalLockHolderName(), UnusedPid()},
                {"recorded by host name", HostName(), UnusedPid()},
                {"this very process", LocalLockHolderName(), std::to_wstring(getpid())},
                {"no process id", LocalLockHolderName(), L"0"}};
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.name);
      // The previous case ended with the lock held, so its flag must go before expectLockedByUs
      // can prove anything.
      ClearServerFlag(AF_DB_LOCKED);
      holdLock(c.status, c.pid);
      LogCapture log;
      ASSERT_TRUE(AcquireDatabaseLock()) << log.dump();
      EXPECT_EQ(log.count(L"Stalled database lock removed"), 1u);
      expectLockedByUs();
   }
}

TEST_F(DatabaseLockTest, StaleLockThatCannotBeRemovedStopsTheStartUp)
{
   if (CurrentBackend() != Backend::SQLite)
      GTEST_SKIP() << "the write fault is made with an SQLite trigger";
   holdLock(LocalLockHolderName(), UnusedPid());
   // The trigger fails only updates of the status row, so reading the lock and judging its holder
   // still work and just the removal fails.
   ExecuteSQL(L"CREATE TRIGGER lock_status_read_only BEFORE UPDATE ON config WHEN NEW.var_name='DBLockStatus' "
              L"BEGIN SELECT RAISE(ABORT, 'read only'); END");
   LogCapture log;
   EXPECT_FALSE(AcquireDatabaseLock());
   // Dropped before the checks, so the table is writable again for the tests that follow, whatever
   // the outcome.
   ExecuteSQL(L"DROP TRIGGER lock_status_read_only");
   EXPECT_EQ(log.count(L"Stalled database lock removed"), 0u);
   EXPECT_EQ(log.count(L"Cannot lock database"), 1u) << log.dump();
}

TEST_F(DatabaseLockTest, OwnLockOfARunningServerIsKept)
{
   // A forked child runs the same executable file as this process.
   pid_t child = fork();
   ASSERT_NE(child, -1);
   if (child == 0)
   {
      // The child does nothing but stay alive. It would leave through _exit, which skips the exit
      // handlers inherited from the test program.
      pause();
      _exit(0);
   }
   holdLock(LocalLockHolderName(), std::to_wstring(child), L"this host");
   LogCapture log;
   EXPECT_FALSE(AcquireDatabaseLock());
   // The child is ended and collected before the checks, so a failed one leaves no process behind.
   kill(child, SIGKILL);
   waitpid(child, nullptr, 0);

   EXPECT_TRUE(log.contains(L"Database is already locked by another Orvane server instance (IP address: " + LocalLockHolderName() +
                            L", machine info: this host)"))
       << log.dump();
   EXPECT_FALSE(IsServerFlagSet(AF_DB_LOCKED));
   EXPECT_EQ(Variable(L"DBLockPID"), std::to_wstring(child));
}

TEST_F(DatabaseLockTest, LocksThatCannotBeVerifiedHereAreNeverRemoved)
{
   // The first four holders get a message that says who has the lock. Loopback, link-local and
   // multicast addresses and a bare foreign host name do not identify a server elsewhere, and they
   // end in the general message.
   struct Case
   {
      std::wstring status;
      std::wstring expected;
   } cases[] = {
       {L"OVDBMGR:upgrade", L"Database is already locked by database manager"},
       {L"CLUSTER", L"Database is locked by a Orvane HA cluster and this server is not configured as a cluster member"},
       {L"203.0.113.10",
        L"Database is already locked by another Orvane server instance (IP address: 203.0.113.10, machine info: other-host Linux 6.1)"},
       {L"2001:db8::10", L"Database is already locked by another Orvane server instance (IP address: 2001:db8::10"},
       {L"127.0.0.1", L"Cannot lock database"},
       {L"169.254.7.7", L"Cannot lock database"},
       {L"fe80::1", L"Cannot lock database"},
       {L"224.0.0.1", L"Cannot lock database"},
       {L"some-other-host", L"Cannot lock database"},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(Narrow(c.status.c_str()));
      // The process id is one that cannot exist here, so a lock is kept because of its holder's
      // name and not because a process was found.
      holdLock(c.status, UnusedPid());
      LogCapture log;
      EXPECT_FALSE(AcquireDatabaseLock());
      EXPECT_EQ(log.count(c.expected), 1u) << log.dump();
      // Exactly one error line: the specific message replaces the general one and does not come on
      // top of it.
      EXPECT_EQ(log.errorLines(), 1u) << log.dump();
      EXPECT_EQ(Variable(L"DBLockStatus"), c.status);
      EXPECT_FALSE(IsServerFlagSet(AF_DB_LOCKED));
   }
}

// A socket listening at address:port, or -1.
int Listen(const InetAddress &address, uint16_t port)
{
   // A socket belongs to the network namespace in which it was created, so this must be called
   // inside the one where the port is to be open. The caller closes the result.
   int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
   sockaddr_in sa = {};
   sa.sin_family = AF_INET;
   sa.sin_port = htons(port);
   sa.sin_addr.s_addr = htonl(address.getAddressV4());
   if (s >= 0 && (bind(s, reinterpret_cast<sockaddr *>(&sa), sizeof(sa)) != 0 || listen(s, 4) != 0))
   {
      close(s);
      s = -1;
   }
   return s;
}

// Inside the namespace the agent's fixed port and the client port are free
// whatever else runs on this machine. A live holder keeps its lock; a stale
// one is removed and the lock taken.
TEST_F(DatabaseLockTest, HolderOnAPeerHostIsJudgedByWhatThePeerAnswers)
{
   NetworkNamespace peer("ovlock", PeerNetwork());
   if (!peer.unavailable().empty())
      GTEST_SKIP() << peer.unavailable();
   const uint16_t clientPort = 4811;
   SetVariable(L"Client.ListenerPort", std::to_wstring(clientPort));
   std::wstring holder = peer.farEnd().toString().cstr();
   // Only the holder's address in this list makes it a peer whose host is asked; the unknown
   // addresses in the test above are refused outright. It is taken out again at the end for the
   // tests that follow.
   g_peerNodeAddrList.add(peer.farEnd());
   struct Case
   {
      const char *name;
      // "0" and no value are different cases: an agent that reports no server settles the matter,
      // while without an agent the client port decides.
      std::optional<std::string> serverProcesses; // the agent's count, none: no agent
      bool clientPortOpen;
      bool live;
   } cases[] = {
       {"the agent counts a server", "1", false, true},
       {"the agent counts none, though the client port is open", "0", true, false},
       {"no agent, the client port is open", std::nullopt, true, true},
       {"no agent, nothing listens", std::nullopt, false, false},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.name);
      ClearServerFlag(AF_DB_LOCKED);
      holdLock(holder, L"4242", L"peer host");
      TestAgentConfig config;
      config.listenAddress = peer.farEnd().getAddressV4();
      if (c.serverProcesses)
         config.options["value:Process.Count(orvaned)"] = *c.serverProcesses;
      TestAgent agent(config);
      int listener = -1;
      bool agentStarted = false;
      // Both listeners are opened at the far end, while the lock code runs outside it and has to
      // reach them over the network.
      ASSERT_TRUE(peer.runWithin(
          [&]
          {
             if (c.serverProcesses)
                agentStarted = agent.start(4700);
             if (c.clientPortOpen)
                listener = Listen(peer.farEnd(), clientPort);
          }));
      // Checks the setup first. An agent or listener that failed to start would otherwise pass for
      // a peer that does not answer, and the case would test something else.
      ASSERT_EQ(agentStarted, c.serverProcesses.has_value());
      ASSERT_EQ(listener >= 0, c.clientPortOpen);

      LogCapture log;
      EXPECT_EQ(AcquireDatabaseLock(), !c.live) << log.dump();
      // Stopped before the results are checked, so the next case, which may expect no agent, finds
      // the port closed.
      agent.stop();
      if (listener >= 0)
         close(listener);
      if (c.live)
      {
         EXPECT_EQ(log.count(L"Database is already locked by another Orvane server instance (IP address: " + holder +
                             L", machine info: peer host)"),
                   1u)
             << log.dump();
         EXPECT_EQ(Variable(L"DBLockStatus"), holder);
         EXPECT_EQ(Variable(L"DBLockPID"), L"4242");
      }
      else
      {
         EXPECT_EQ(log.count(L"Stalled database lock removed"), 1u) << log.dump();
         expectLockedByUs();
      }
   }
   g_peerNodeAddrList.remove(peer.farEnd());
}

TEST_F(DatabaseLockTest, TenRoundsOfAnotherHandshakeEndInRefusal)
{
   // A flag other than 0 marks another server's handshake. Nobody clears it here, so each of the
   // ten rounds waits 1000 ms and the attempt is then given up with the foreign flag untouched.
   SetVariable(L"DBLockFlag", L"5");
   LogCapture log;
   EXPECT_FALSE(AcquireDatabaseLock());
   EXPECT_EQ(log.count(L"Another instance is in the process of acquiring lock"), 10u);
   EXPECT_EQ(m_pauses, std::vector<uint32_t>(10, 1000));
   EXPECT_TRUE(log.contains(L"Failed to acquire database lock after multiple attempts"));
   EXPECT_EQ(log.count(L"Cannot lock database"), 1u);
   EXPECT_EQ(Variable(L"DBLockFlag"), L"5");
}

TEST_F(DatabaseLockTest, RivalThatOverwritesTheFlagWins)
{
   // During the 500 ms wait the rival overwrites the flag, so the server reads back 777 instead of
   // its own value and loses the round. During the 1000 ms wait the rival finishes its lock and
   // resets the flag to 0, so the second round finds a holder and names it.
   m_rival = [this](uint32_t ms)
   {
      if (ms == 500)
         SetVariable(L"DBLockFlag", L"777");
      else
         holdLock(L"203.0.113.20", L"4242", L"rival");
   };
   LogCapture log;
   EXPECT_FALSE(AcquireDatabaseLock());
   EXPECT_TRUE(log.contains(L"Double lock first phase failed: written flag=")) << log.dump();
   EXPECT_TRUE(log.contains(L", read flag=777"));
   EXPECT_EQ(m_pauses, (std::vector<uint32_t>{500, 1000}));
   EXPECT_TRUE(log.contains(L"(IP address: 203.0.113.20, machine info: rival)"));
}

TEST_F(DatabaseLockTest, ClusterSharesItsLockAndKeepsItAtShutdown)
{
   LoadClusterMode(true);
   holdLock(L"CLUSTER", L"0");
   LogCapture log;
   ASSERT_TRUE(AcquireDatabaseLock());
   EXPECT_TRUE(log.contains(L"Database lock is held by the cluster"));
   // A cluster node that stops must leave the row as it is, because other members may still rely
   // on the lock.
   UnlockDatabase();
   EXPECT_EQ(Variable(L"DBLockStatus"), L"CLUSTER");
}

TEST_F(DatabaseLockTest, ClusterNodeRemovesAStaleLockOfThisHostAndLocksForTheCluster)
{
   LoadClusterMode(true);
   // The stale lock names this host and not the cluster, so it has to be removed first; the new
   // lock then carries the name CLUSTER instead of this host's.
   holdLock(LocalLockHolderName(), UnusedPid());
   LogCapture log;
   ASSERT_TRUE(AcquireDatabaseLock());
   EXPECT_EQ(log.count(L"Stalled database lock removed"), 1u);
   EXPECT_EQ(Variable(L"DBLockStatus"), L"CLUSTER");
}

TEST(ServerProcess, OnlyAnotherProcessOfThisExecutableCounts)
{
   // The calling process does not count, or a server would take a lock left under its own id for a
   // live one.
   EXPECT_FALSE(IsServerProcessRunning(getpid()));
   EXPECT_FALSE(IsServerProcessRunning(0));
   EXPECT_FALSE(IsServerProcessRunning(static_cast<pid_t>(std::stol(UnusedPid()))));

   pid_t child = fork();
   ASSERT_NE(child, -1);
   if (child == 0)
   {
      execlp("sleep", "sleep", "30", nullptr);
      _exit(127);
   }
   // The child turns into another program; wait until its executable is no longer ours.
   for (int i = 0; i < 500 && IsServerProcessRunning(child); i++)
      usleep(10000);
   // The wait above ends after at most 500 steps of 10 ms, about five seconds, so a child that
   // never changed its program fails here instead of hanging the test.
   EXPECT_FALSE(IsServerProcessRunning(child));
   kill(child, SIGKILL);
   waitpid(child, nullptr, 0);
}
// A server whose binary a package upgrade replaced still runs the same
// program; the kernel names its executable "<path> (deleted)".
TEST(ServerProcess, ReplacedExecutableOfTheSameNameStillCounts)
{
   char self[PATH_MAX];
   // readlink does not add a terminator, so one byte is held back for the one written below.
   ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
   ASSERT_GT(length, 0);
   self[length] = 0;
   // A writable array, because mkdtemp replaces the six X characters in place.
   char directory[] = "/tmp/ovlock-exe-XXXXXX";
   ASSERT_NE(mkdtemp(directory), nullptr);
   // Keeps the slash and the file name, so /build/lock-test becomes
   // /tmp/ovlock-exe-abc123/lock-test: another file in another directory that shares only its name
   // with this program.
   std::string copy = std::string(directory) + strrchr(self, '/');
   const char *sleepProgram = std::filesystem::exists("/usr/bin/sleep") ? "/usr/bin/sleep" : "/bin/sleep";
   std::filesystem::copy_file(sleepProgram, copy);
   std::filesystem::permissions(copy, std::filesystem::perms::owner_all);

   pid_t child = fork();
   ASSERT_NE(child, -1);
   if (child == 0)
   {
      execl(copy.c_str(), copy.c_str(), "30", nullptr);
      _exit(127);
   }
   std::string link = "/proc/" + std::to_string(child) + "/exe";
   char target[PATH_MAX];
   for (int i = 0; i < 500; i++)
   {
      ssize_t n = readlink(link.c_str(), target, sizeof(target) - 1);
      // Until the exec has happened the link still names the test program, and deleting the copy
      // too early would make the exec fail. The loop therefore waits for the copy's path before
      // going on.
      if (n > 0 && std::string(target, n) == copy)
         break;
      usleep(10000);
   }
   // The running child keeps the deleted file's contents in use, and its link then carries the
   // "(deleted)" ending. The directory goes second, since rmdir removes only an empty one.
   unlink(copy.c_str());
   rmdir(directory);
   EXPECT_TRUE(IsServerProcessRunning(child));
   kill(child, SIGKILL);
   waitpid(child, nullptr, 0);
}
} // namespace
