// rsyslogd in the foreground on a configuration of the test's own, with
// every file in a temporary folder of its own; stopped when this goes.
#pragma once

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

class RsyslogPeer
{
 public:
   // globalOptions go into the global() statement beside the work folder;
   // rules (inputs and actions) follow it.
   RsyslogPeer(const std::string &name, const std::string &globalOptions, const std::string &rules)
       : m_folder("/tmp/" + name + "-" + std::to_string(getpid()))
   {
      mkdir(m_folder.c_str(), 0700);
      std::string config = m_folder + "/rsyslog.conf";
      FILE *f = fopen(config.c_str(), "w");
      if (f == nullptr)
         return;
      fprintf(f, "global(workDirectory=\"%s\" %s)\n%s", m_folder.c_str(), globalOptions.c_str(), rules.c_str());
      fclose(f);
      std::string pidFile = m_folder + "/rsyslogd.pid";
      const char *argv[] = {"rsyslogd", "-n", "-f", config.c_str(), "-i", pidFile.c_str(), nullptr};
      if (posix_spawnp(&m_pid, "rsyslogd", nullptr, nullptr, const_cast<char **>(argv), environ) != 0)
         m_pid = 0;
   }
   ~RsyslogPeer()
   {
      if (m_pid != 0)
      {
         kill(m_pid, SIGTERM);
         waitpid(m_pid, nullptr, 0);
      }
      system(("rm -rf " + m_folder).c_str());
   }
   RsyslogPeer(const RsyslogPeer &) = delete;
   RsyslogPeer &operator=(const RsyslogPeer &) = delete;

   bool running() const { return m_pid != 0; }

 private:
   std::string m_folder;
   pid_t m_pid = 0;
};
