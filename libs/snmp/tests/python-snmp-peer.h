// An SNMP agent scripted in Python for one test: the script, run by
// /usr/bin/python3 with its arguments, prints "PORT <n>" once it listens on
// 127.0.0.1; the peer is ended (SIGTERM) and reaped when the object goes.
// port() is 0 when the script did not start.
#pragma once

#include <cstdio>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

class PythonSnmpPeer
{
 public:
   PythonSnmpPeer(const char *script, const std::vector<std::string> &arguments)
   {
      int out[2];
      if (pipe(out) != 0)
         return;
      std::vector<char *> argv = {const_cast<char *>("python3"), const_cast<char *>(script)};
      for (const std::string &argument : arguments)
         argv.push_back(const_cast<char *>(argument.c_str()));
      argv.push_back(nullptr);
      m_pid = fork();
      if (m_pid == 0)
      {
         dup2(out[1], STDOUT_FILENO);
         close(out[0]);
         execv("/usr/bin/python3", argv.data());
         _exit(127);
      }
      close(out[1]);
      FILE *stream = fdopen(out[0], "r");
      unsigned port = 0;
      if ((stream != nullptr) && (fscanf(stream, "PORT %u", &port) == 1))
         m_port = static_cast<uint16_t>(port);
      if (stream != nullptr)
         fclose(stream);
   }
   ~PythonSnmpPeer()
   {
      if (m_pid > 0)
      {
         kill(m_pid, SIGTERM);
         waitpid(m_pid, nullptr, 0);
      }
   }
   PythonSnmpPeer(const PythonSnmpPeer &) = delete;
   PythonSnmpPeer &operator=(const PythonSnmpPeer &) = delete;
   uint16_t port() const { return m_port; }

 private:
   pid_t m_pid = -1;
   uint16_t m_port = 0;
};
