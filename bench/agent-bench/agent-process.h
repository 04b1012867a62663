// The test agent program (ovtestagent, next to the benchmark) as a child
// process for the lifetime of this object: started with the given arguments,
// stopped with SIGTERM and waited for at destruction.
#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

class BenchAgentProcess
{
   pid_t m_pid = -1;
   uint16_t m_port = 0;

 public:
   explicit BenchAgentProcess(const std::vector<std::string> &arguments);
   ~BenchAgentProcess();
   BenchAgentProcess(const BenchAgentProcess &) = delete;
   BenchAgentProcess &operator=(const BenchAgentProcess &) = delete;

   // The port the agent listens on; 0 when it did not start.
   uint16_t port() const { return m_port; }
};
