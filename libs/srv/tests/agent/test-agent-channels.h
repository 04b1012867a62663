// What the test agent's channel relay lets a test see, and the SSH log-in
// its relays share.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class OVCPMessage;
class TestAgentSession;
class TestSshSession;

// Where and as whom the agent logs in over SSH.
struct TestSshTarget
{
   std::string host;
   uint16_t port = 22;
   std::string user;
   std::string password;
   uint32_t keyId = 0;

   // From a request's address, port, login, password and key id fields.
   static TestSshTarget fromRequest(const OVCPMessage &request);
};

// Logs in to the target with the key of its key id (option "ssh.key.<id>"),
// or with its password for key id 0; an agent error code.
uint32_t ConnectSsh(const TestAgentSession &session, const TestSshTarget &target, TestSshSession *ssh);

// Payloads the server sent on SSH channels that the session has not opened,
// with their channel ids, in arrival order. A real agent drops them; the
// test agent keeps them so that tests can check the raw framing.
std::vector<std::pair<uint32_t, std::string>> TestAgentStraySshData(const TestAgentSession &session);
