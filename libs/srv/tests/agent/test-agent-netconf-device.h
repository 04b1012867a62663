// The test agent's NETCONF sessions to a real device: the "netconf" SSH
// subsystem of the target, with the device's netconfd named by its socket.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TestAgentSession;
struct TestSshTarget;

// Runs the RPCs in order on one session and appends each reply document;
// an agent error code. A reply that does not come within timeoutMs, or an
// RPC that cannot be sent, ends the batch with ERR_REQUEST_TIMEOUT or
// ERR_EXEC_FAILED and the replies so far.
uint32_t RunNetconfBatchOnDevice(const TestAgentSession &session, const TestSshTarget &target, const std::string &netconfdSocket,
                                 const std::vector<std::string> &rpcs, int timeoutMs, std::vector<std::string> *replies);
