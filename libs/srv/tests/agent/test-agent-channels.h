// What the test agent's channel relay lets a test see.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class TestAgentSession;

// Payloads the server sent on SSH channels that the session has not opened,
// with their channel ids, in arrival order. A real agent drops them; the
// test agent keeps them so that tests can check the raw framing.
std::vector<std::pair<uint32_t, std::string>> TestAgentStraySshData(const TestAgentSession &session);
