// Child processes started through posix_spawn, with or without a shell, in their own process
// group: the monitor thread streams their output, and callers wait, stop or read the exit code.
#include "ovcmdline.h"
#include "ovlog.h"
#include "ovprocexec.h"
#include "ovunicode.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

#define DEBUG_TAG L"proc.exec"

static const uint32_t STOP_GRACE_PERIOD_MS = 2000;
// While output is being read, how often the monitor checks whether the
// process itself has ended although something it started still holds the pipe.
static const int EXIT_CHECK_INTERVAL_MS = 200;

struct ProcessExecutorState
{
   std::mutex lock;
   std::condition_variable finished;
   std::thread monitorThread;
   pid_t pid = 0;
   bool started = false;
   bool completed = false;
   int exitCode = -1;
   int outputFd = -1;
};

static std::atomic<uint32_t> s_nextExecutorId{1};

ProcessExecutor::ProcessExecutor(const wchar_t *command, bool shellExecute, bool selfDestruct)
   : m_id(s_nextExecutorId++), m_command(command), m_shellExecute(shellExecute), m_selfDestruct(selfDestruct),
     m_state(new ProcessExecutorState), m_sendOutput(false), m_includeStderr(true)
{
}

ProcessExecutor::ProcessExecutor(const StringList &arguments, bool selfDestruct)
   : ProcessExecutor(BuildListFormCommand(arguments).cstr(), false, selfDestruct)
{
}

ProcessExecutor::~ProcessExecutor()
{
   if (m_state->monitorThread.joinable())
   {
      stop();
      m_state->monitorThread.join();
   }
   delete m_state;
}

void ProcessExecutor::onOutput(const char *text, size_t length)
{
}

void ProcessExecutor::endOfOutput()
{
}

void ProcessExecutor::setEnvironmentVariable(const wchar_t *name, const wchar_t *value)
{
   StringBuffer entry(name);
   entry.append(L'=');
   const size_t prefixLength = entry.length();
   for (int i = 0; i < m_environment.size(); i++)
   {
      if (wcsncmp(m_environment.get(i), entry.cstr(), prefixLength) == 0)
         m_environment.remove(i--);
   }
   entry.append(value);
   m_environment.add(entry);
}

static std::vector<std::string> UTF8Copies(const StringList &texts)
{
   std::vector<std::string> copies;
   for (const wchar_t *text : texts)
   {
      char *utf8 = UTF8StringFromWideString(text);
      copies.emplace_back(utf8);
      MemFree(utf8);
   }
   return copies;
}

// UTF-8 copies of the arguments with a null-terminated pointer array over them.
class ArgumentVector
{
   std::vector<std::string> m_strings;
   std::vector<char *> m_pointers;

public:
   explicit ArgumentVector(const StringList &arguments) : m_strings(UTF8Copies(arguments))
   {
      for (std::string &s : m_strings)
         m_pointers.push_back(s.data());
      m_pointers.push_back(nullptr);
   }
   char *const *argv() const { return m_pointers.data(); }
};

// The server's environment with the executor's own variables put in place of
// those of the same name.
class EnvironmentVector
{
   std::vector<std::string> m_own;
   std::vector<char *> m_pointers;

public:
   explicit EnvironmentVector(const StringList &own) : m_own(UTF8Copies(own))
   {
      for (char **entry = environ; *entry != nullptr; entry++)
      {
         if (!isReplaced(*entry))
            m_pointers.push_back(*entry);
      }
      for (std::string &s : m_own)
         m_pointers.push_back(s.data());
      m_pointers.push_back(nullptr);
   }
   char *const *envp() const { return m_pointers.data(); }

private:
   bool isReplaced(const char *entry) const
   {
      const char *equals = strchr(entry, '=');
      size_t nameLength = (equals != nullptr) ? static_cast<size_t>(equals - entry) : strlen(entry);
      for (const std::string &s : m_own)
      {
         if (s.compare(0, nameLength, entry, nameLength) == 0 && s.size() > nameLength && s[nameLength] == '=')
            return true;
      }
      return false;
   }
};

// The child starts with default signal handling and an empty signal mask,
// whatever the server set up for itself, in a process group of its own.
static void PrepareSpawnAttributes(posix_spawnattr_t *attr)
{
   posix_spawnattr_init(attr);
   sigset_t empty, defaults;
   sigemptyset(&empty);
   sigemptyset(&defaults);
   for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGCHLD, SIGUSR1, SIGUSR2})
      sigaddset(&defaults, sig);
   posix_spawnattr_setsigmask(attr, &empty);
   posix_spawnattr_setsigdefault(attr, &defaults);
   posix_spawnattr_setpgroup(attr, 0);
   posix_spawnattr_setflags(attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
}

bool ProcessExecutor::execute()
{
   std::unique_lock<std::mutex> guard(m_state->lock);
   if (m_state->started && !m_state->completed)
      return false;
   if (m_state->monitorThread.joinable())
   {
      guard.unlock();
      m_state->monitorThread.join();
      guard.lock();
   }

   StringList arguments;
   if (m_shellExecute && !IsListFormCommand(m_command))
   {
      arguments.add(L"/bin/sh");
      arguments.add(L"-c");
      arguments.add(m_command);
   }
   else if (!SplitCommandLine(m_command, &arguments))
   {
      ovlog_debug_tag(DEBUG_TAG, 4, L"Executor %u: malformed command line", m_id);
      return false;
   }
   ArgumentVector argv(arguments);
   EnvironmentVector envp(m_environment);

   int pipeFds[2] = {-1, -1};
   if (m_sendOutput && pipe2(pipeFds, O_CLOEXEC) != 0)
   {
      ovlog_debug_tag(DEBUG_TAG, 4, L"Executor %u: cannot create output pipe (%s)", m_id, strerror(errno));
      return false;
   }

   posix_spawn_file_actions_t actions;
   posix_spawn_file_actions_init(&actions);
   posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
   if (m_sendOutput)
   {
      posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
      if (m_includeStderr)
         posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
   }
   posix_spawnattr_t attr;
   PrepareSpawnAttributes(&attr);

   pid_t pid;
   int rc = posix_spawnp(&pid, argv.argv()[0], &actions, &attr, argv.argv(), envp.envp());
   posix_spawn_file_actions_destroy(&actions);
   posix_spawnattr_destroy(&attr);
   if (m_sendOutput)
      close(pipeFds[1]);
   if (rc != 0)
   {
      if (m_sendOutput)
         close(pipeFds[0]);
      ovlog_debug_tag(DEBUG_TAG, 4, L"Executor %u: cannot start process (%s)", m_id, strerror(rc));
      return false;
   }

   m_state->pid = pid;
   m_state->outputFd = m_sendOutput ? pipeFds[0] : -1;
   m_state->started = true;
   m_state->completed = false;
   m_state->exitCode = -1;
   ovlog_debug_tag(DEBUG_TAG, 6, L"Executor %u: started process %d", m_id, static_cast<int>(pid));
   // A self-destructing executor may be deleted on its monitor thread as soon
   // as the lock is released. Its handle is detached before it could ever be
   // stored, so the destructor never finds its own thread joinable, and this
   // thread touches nothing after the release.
   std::thread monitorThread(&ProcessExecutor::monitor, this);
   if (m_selfDestruct)
      monitorThread.detach();
   else
      m_state->monitorThread = std::move(monitorThread);
   return true;
}

// Reads output until it ends, or until the process has ended and what it
// left in the pipe is read. True when the process was reaped on the way.
bool ProcessExecutor::readOutput(int fd, int *status)
{
   char buffer[8193];
   for (;;)
   {
      pollfd p = {fd, POLLIN, 0};
      int rc = poll(&p, 1, EXIT_CHECK_INTERVAL_MS);
      if (rc < 0 && errno != EINTR)
         return false;
      if (rc > 0)
      {
         ssize_t n = read(fd, buffer, sizeof(buffer) - 1);
         if (n > 0)
         {
            buffer[n] = 0;
            onOutput(buffer, static_cast<size_t>(n));
            continue;
         }
         if (n == 0 || errno != EINTR)
            return false;
         continue;
      }
      if (rc == 0 && waitpid(m_state->pid, status, WNOHANG) == m_state->pid)
      {
         fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
         ssize_t n;
         while ((n = read(fd, buffer, sizeof(buffer) - 1)) > 0)
         {
            buffer[n] = 0;
            onOutput(buffer, static_cast<size_t>(n));
         }
         return true;
      }
   }
}

void ProcessExecutor::monitor()
{
   int status = 0;
   bool reaped = false;
   if (m_state->outputFd != -1)
   {
      reaped = readOutput(m_state->outputFd, &status);
      close(m_state->outputFd);
      m_state->outputFd = -1;
      endOfOutput();
   }
   while (!reaped)
   {
      if (waitpid(m_state->pid, &status, 0) == m_state->pid)
         reaped = true;
      else if (errno != EINTR)
         break;
   }
   finish(reaped ? status : -1);
   if (m_selfDestruct)
      delete this;
}

void ProcessExecutor::finish(int status)
{
   std::lock_guard<std::mutex> guard(m_state->lock);
   if (status == -1)
      m_state->exitCode = -1;
   else if (WIFEXITED(status))
      m_state->exitCode = WEXITSTATUS(status);
   else if (WIFSIGNALED(status))
      m_state->exitCode = 128 + WTERMSIG(status);
   m_state->completed = true;
   ovlog_debug_tag(DEBUG_TAG, 6, L"Executor %u: process %d ended with code %d", m_id, static_cast<int>(m_state->pid), m_state->exitCode);
   m_state->finished.notify_all();
}

void ProcessExecutor::stop()
{
   std::unique_lock<std::mutex> guard(m_state->lock);
   if (!m_state->started || m_state->completed)
      return;
   kill(-m_state->pid, SIGTERM);
   if (!m_state->finished.wait_for(guard, std::chrono::milliseconds(STOP_GRACE_PERIOD_MS), [this] { return m_state->completed; }))
   {
      kill(-m_state->pid, SIGKILL);
      m_state->finished.wait(guard, [this] { return m_state->completed; });
   }
}

bool ProcessExecutor::waitForCompletion(uint32_t timeout)
{
   std::unique_lock<std::mutex> guard(m_state->lock);
   auto done = [this] { return !m_state->started || m_state->completed; };
   if (timeout == INFINITE)
   {
      m_state->finished.wait(guard, done);
      return true;
   }
   return m_state->finished.wait_for(guard, std::chrono::milliseconds(timeout), done);
}

bool ProcessExecutor::isRunning() const
{
   std::lock_guard<std::mutex> guard(m_state->lock);
   return m_state->started && !m_state->completed;
}

int ProcessExecutor::getExitCode() const
{
   std::lock_guard<std::mutex> guard(m_state->lock);
   return m_state->exitCode;
}

pid_t ProcessExecutor::getProcessId() const
{
   std::lock_guard<std::mutex> guard(m_state->lock);
   return m_state->pid;
}

bool ProcessExecutor::execute(const wchar_t *command, bool shellExecute)
{
   auto *executor = new ProcessExecutor(command, shellExecute, true);
   if (executor->execute())
      return true;
   delete executor;
   return false;
}
