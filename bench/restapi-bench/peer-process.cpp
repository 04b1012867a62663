// The peers' processes: started with their output in a log and told to stop
// when the benchmark ends, however it ends; their listening port read from
// the log; stopped with SIGTERM (SIGKILL when they linger).
#include "peer-process.h"

#include "bench-spawn.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
constexpr auto PORT_WAIT = std::chrono::seconds(120);
constexpr auto STOP_WAIT = std::chrono::seconds(20);
constexpr auto POLL_PERIOD = std::chrono::milliseconds(50);
// Both peers log the address they bound, port 0 resolved, on this line.
constexpr const char *LISTENING = "msg=\"Listening on\" address=127.0.0.1:";

// True means the child has also been reaped. Its pid may then be reused, so the callers set m_pid
// to 0 and neither wait for it nor signal it again.
bool Exited(pid_t pid)
{
   int status;
   return waitpid(pid, &status, WNOHANG) == pid;
}

bool WaitForExit(pid_t pid, std::chrono::steady_clock::duration limit)
{
   auto end = std::chrono::steady_clock::now() + limit;
   while (std::chrono::steady_clock::now() < end)
   {
      if (Exited(pid))
         return true;
      std::this_thread::sleep_for(POLL_PERIOD);
   }
   return false;
}
} // namespace

bool PeerProcess::start(const std::vector<std::string> &arguments, const std::string &logPath, uint16_t givenPort)
{
   m_port = givenPort;
   m_logPath = logPath;
   std::vector<char *> argv = SpawnArguments(arguments);
   pid_t parent = getpid();
   m_pid = fork();
   if (m_pid == 0)
   {
      // A peer outlives no benchmark, not even one that crashed.
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      // Truncation keeps a port line from an earlier log from being read as this peer's. The
      // descriptor itself closes at exec, while its copies on stdout and stderr stay open.
      int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      // If the parent died before prctl took effect, no signal would ever come; a changed parent
      // pid reveals that case.
      if ((getppid() != parent) || (log < 0) || (dup2(log, STDOUT_FILENO) < 0) || (dup2(log, STDERR_FILENO) < 0))
         _exit(127);
      execvp(argv[0], argv.data());
      _exit(127);
   }
   if (m_pid < 0)
   {
      // A failed fork gives -1, and kill(-1) in stop() would signal every process this user may
      // signal.
      m_pid = 0;
      return false;
   }
   auto end = std::chrono::steady_clock::now() + PORT_WAIT;
   // With a port given, the loop is skipped and start returns at once.
   while ((m_port == 0) && (std::chrono::steady_clock::now() < end))
   {
      if (Exited(m_pid))
      {
         m_pid = 0;
         return false;
      }
      m_port = portFromLog();
      if (m_port == 0)
         std::this_thread::sleep_for(POLL_PERIOD);
   }
   // After a timeout m_pid stays set, so stop() still ends the silent peer.
   return m_port != 0;
}

uint16_t PeerProcess::portFromLog() const
{
   std::ifstream log(m_logPath);
   std::string line;
   while (std::getline(log, line))
   {
      size_t at = line.find(LISTENING);
      // strtoul stops at the first character that is no digit, so text after the port does no
      // harm.
      if (at != std::string::npos)
         return static_cast<uint16_t>(strtoul(line.c_str() + at + strlen(LISTENING), nullptr, 10));
   }
   return 0;
}

void PeerProcess::stop()
{
   if (m_pid == 0)
      return;
   kill(m_pid, SIGTERM);
   if (!WaitForExit(m_pid, STOP_WAIT))
   {
      kill(m_pid, SIGKILL);
      // SIGKILL cannot be ignored, so this wait may block; it reaps the child.
      waitpid(m_pid, nullptr, 0);
   }
   m_pid = 0;
}

TemporaryFolder::TemporaryFolder(const char *prefix)
{
   const char *base = getenv("TMPDIR");
   std::string pattern = std::string((base != nullptr) && (*base != 0) ? base : "/tmp") + "/" + prefix + ".XXXXXX";
   // mkdtemp replaces the X's inside the string itself. On failure m_path stays empty, which
   // made() reports and the destructor respects.
   if (mkdtemp(pattern.data()) != nullptr)
      m_path = pattern;
}

TemporaryFolder::~TemporaryFolder()
{
   if (!m_path.empty())
   {
      std::error_code ignored;
      std::filesystem::remove_all(m_path, ignored);
   }
}
