// A peer program of a subagent test, started with its arguments in a
// process group of its own and killed with the whole group (then reaped)
// when the object goes, so that what it started itself goes too; its
// standard output can be read line by line, for a peer that tells the port
// it bound.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

extern char **environ;

class PeerProcess
{
   pid_t m_pid = -1;
   FILE *m_output = nullptr;

 public:
   explicit PeerProcess(const std::vector<std::string> &arguments)
   {
      int pipeEnds[2];
      if (pipe(pipeEnds) != 0)
         return;
      posix_spawn_file_actions_t actions;
      posix_spawn_file_actions_init(&actions);
      posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
      posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
      posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
      std::vector<char *> argv;
      for (const std::string &argument : arguments)
         argv.push_back(const_cast<char *>(argument.c_str()));
      argv.push_back(nullptr);
      posix_spawnattr_t attributes;
      posix_spawnattr_init(&attributes);
      posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
      posix_spawnattr_setpgroup(&attributes, 0);
      if (posix_spawnp(&m_pid, argv[0], &actions, &attributes, argv.data(), environ) != 0)
         m_pid = -1;
      posix_spawnattr_destroy(&attributes);
      posix_spawn_file_actions_destroy(&actions);
      close(pipeEnds[1]);
      m_output = fdopen(pipeEnds[0], "r");
   }
   ~PeerProcess() { stop(); }
   PeerProcess(const PeerProcess &) = delete;
   PeerProcess &operator=(const PeerProcess &) = delete;

   bool running() const { return m_pid > 0; }
   pid_t pid() const { return m_pid; }

   // The next line of its output without the newline; empty at its end.
   std::string readLine()
   {
      char line[1024];
      if (m_output == nullptr || fgets(line, sizeof(line), m_output) == nullptr)
         return std::string();
      std::string text(line);
      if (!text.empty() && text.back() == '\n')
         text.pop_back();
      return text;
   }

   void stop()
   {
      if (m_pid > 0)
      {
         kill(-m_pid, SIGKILL);
         waitpid(m_pid, nullptr, 0);
         m_pid = -1;
      }
      if (m_output != nullptr)
         fclose(m_output);
      m_output = nullptr;
   }
};
