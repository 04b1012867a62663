// The test agent as the benchmark's child process: spawned from the benchmark's own folder, its
// port read from the first line it prints, stopped with SIGTERM and reaped at the end.
#include "agent-process.h"

#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

static std::string BenchProgramFolder()
{
   char path[PATH_MAX];
   ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
   if (length <= 0)
      return ".";
   std::string self(path, static_cast<size_t>(length));
   return self.substr(0, self.rfind('/'));
}

BenchAgentProcess::BenchAgentProcess(const std::vector<std::string> &arguments)
{
   std::string program = BenchProgramFolder() + "/ovtestagent";
   std::vector<char *> argv{const_cast<char *>(program.c_str())};
   for (const std::string &argument : arguments)
      argv.push_back(const_cast<char *>(argument.c_str()));
   argv.push_back(nullptr);

   int output[2];
   if (pipe(output) != 0)
      return;
   posix_spawn_file_actions_t actions;
   posix_spawn_file_actions_init(&actions);
   posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
   posix_spawn_file_actions_addclose(&actions, output[0]);
   if (posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0)
      m_pid = -1;
   posix_spawn_file_actions_destroy(&actions);
   close(output[1]);

   // Its first line of output is the port.
   FILE *reader = fdopen(output[0], "r");
   unsigned int port = 0;
   if (m_pid != -1 && reader != nullptr && fscanf(reader, "%u", &port) == 1)
      m_port = static_cast<uint16_t>(port);
   if (reader != nullptr)
      fclose(reader);
   else
      close(output[0]);
}

BenchAgentProcess::~BenchAgentProcess()
{
   if (m_pid == -1)
      return;
   kill(m_pid, SIGTERM);
   waitpid(m_pid, nullptr, 0);
}
