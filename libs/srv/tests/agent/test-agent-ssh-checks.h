// What the test agent's SSH and VNC check metrics were asked.
#pragma once

#include <string>
#include <vector>

// One "SSH.Check*" request as the agent parsed its arguments.
struct TestAgentSshCheck
{
   std::wstring metric; // "SSH.CheckConnection", ...
   std::wstring target; // address:port
   std::wstring login;
   std::wstring password;
};

// Every check since the last clear, in arrival order, across all agents.
std::vector<TestAgentSshCheck> TestAgentSshChecks();
void ClearTestAgentSshChecks();
