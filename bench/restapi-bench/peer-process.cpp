// The peers' processes: spawned with their output in a log, their listening
// port read from the log, stopped with SIGTERM (SIGKILL when they linger).
#include "peer-process.h"

#include "bench-spawn.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace
{
constexpr auto PORT_WAIT = std::chrono::seconds(120);
constexpr auto STOP_WAIT = std::chrono::seconds(20);
constexpr auto POLL_PERIOD = std::chrono::milliseconds(50);
// Both peers log the address they bound, port 0 resolved, on this line.
constexpr const char *LISTENING = "msg=\"Listening on\" address=127.0.0.1:";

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

bool PeerProcess::start(const std::vector<std::string> &arguments, const std::string &logPath)
{
   m_logPath = logPath;
   std::vector<char *> argv = SpawnArguments(arguments);
   posix_spawn_file_actions_t actions;
   posix_spawn_file_actions_init(&actions);
   posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
   posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
   int rc = posix_spawnp(&m_pid, argv[0], &actions, nullptr, argv.data(), environ);
   posix_spawn_file_actions_destroy(&actions);
   if (rc != 0)
   {
      m_pid = 0;
      return false;
   }
   auto end = std::chrono::steady_clock::now() + PORT_WAIT;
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
   return m_port != 0;
}

uint16_t PeerProcess::portFromLog() const
{
   std::ifstream log(m_logPath);
   std::string line;
   while (std::getline(log, line))
   {
      size_t at = line.find(LISTENING);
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
      waitpid(m_pid, nullptr, 0);
   }
   m_pid = 0;
}

TemporaryFolder::TemporaryFolder(const char *prefix)
{
   const char *base = getenv("TMPDIR");
   std::string pattern = std::string((base != nullptr) && (*base != 0) ? base : "/tmp") + "/" + prefix + ".XXXXXX";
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
