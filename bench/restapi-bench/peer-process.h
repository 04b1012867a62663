// A peer server of the web API benchmark in a process of its own: started
// from its arguments with its output in a log file, its port read back from
// the log line where it says where it listens, stopped when it goes.
#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

class PeerProcess
{
 public:
   PeerProcess() = default;
   PeerProcess(const PeerProcess &) = delete;
   PeerProcess &operator=(const PeerProcess &) = delete;
   ~PeerProcess() { stop(); }

   // False when it did not start or said no port within the time limit. A
   // peer that cannot bind port 0 is given a free port, which it is not
   // asked for again.
   bool start(const std::vector<std::string> &arguments, const std::string &logPath, uint16_t givenPort = 0);
   void stop();
   uint16_t port() const { return m_port; }
   pid_t pid() const { return m_pid; }

 private:
   uint16_t portFromLog() const;

   pid_t m_pid = 0;
   uint16_t m_port = 0;
   std::string m_logPath;
};

// A folder of its own under the temporary folder, removed with all it holds when it goes.
class TemporaryFolder
{
 public:
   explicit TemporaryFolder(const char *prefix);
   TemporaryFolder(const TemporaryFolder &) = delete;
   TemporaryFolder &operator=(const TemporaryFolder &) = delete;
   ~TemporaryFolder();

   bool made() const { return !m_path.empty(); }
   std::string path(const char *name) const { return m_path + "/" + name; }

 private:
   std::string m_path;
};
