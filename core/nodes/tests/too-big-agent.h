// The SNMP agent of peers/too-big-agent.py (TOO_BIG_AGENT names the
// script), started for a test on 127.0.0.1 and stopped after it, with the
// GET requests it logged.
#pragma once

#include <cstdio>
#include <fstream>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// The misbehaving agent, started for the test and stopped after it.
class TooBigAgent
{
 public:
   explicit TooBigAgent(const std::string &log) : m_log(log)
   {
      int out[2];
      if (pipe(out) != 0)
         return;
      m_pid = fork();
      if (m_pid == 0)
      {
         dup2(out[1], STDOUT_FILENO);
         close(out[0]);
         execl("/usr/bin/python3", "python3", TOO_BIG_AGENT, log.c_str(), static_cast<char *>(nullptr));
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
   ~TooBigAgent()
   {
      if (m_pid > 0)
      {
         kill(m_pid, SIGTERM);
         waitpid(m_pid, nullptr, 0);
      }
      unlink(m_log.c_str());
   }
   uint16_t port() const { return m_port; }
   // The GET requests it received, one line each: "GET <oid> ...".
   std::vector<std::string> gets() const
   {
      std::vector<std::string> lines;
      std::ifstream in(m_log);
      std::string line;
      while (std::getline(in, line))
         if (line.compare(0, 4, "GET ") == 0)
            lines.push_back(line);
      return lines;
   }

 private:
   std::string m_log;
   pid_t m_pid = -1;
   uint16_t m_port = 0;
};

