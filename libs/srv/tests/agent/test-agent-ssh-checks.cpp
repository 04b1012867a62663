// The test agent's SSH checks, which really log in to the target (the key
// of the key id from the option "ssh.key.<id>", else the password) and
// answer "1" or "0": "SSH.CheckConnection" logs in, "SSH.CheckCommandMode"
// also runs the command and looks for the expected text in its output,
// "SSH.CheckShellChannel" opens a shell and waits for the prompt pattern.
// A host with the option "ssh.redirect.<host>" is reached at the address
// the option names. "VNC.ServerState(address,port)" answers the option
// "vnc:<address>:<port>", else "0".
#include "test-agent-ssh-checks.h"
#include "test-agent-ssh.h"
#include "test-agent.h"

#include <ovagent.h>
#include <ovsrv-agent-errors.h>

#include <chrono>
#include <mutex>
#include <regex>

namespace
{
std::mutex s_checksLock;
std::vector<TestAgentSshCheck> s_checks;

std::wstring CheckArgument(const std::wstring &metric, int index)
{
   wchar_t buffer[1024];
   return AgentGetMetricArgW(metric.c_str(), index, buffer, 1024) ? std::wstring(buffer) : std::wstring();
}

std::string CheckNarrow(const std::wstring &text)
{
   std::string result;
   for (wchar_t ch : text)
      result += static_cast<char>(ch);
   return result;
}

// Everything the channel sends until the pattern matches (or, without a
// pattern, until it ends), within 5 seconds.
bool ReadCheckOutput(TestSshSession &ssh, const std::wregex *pattern, const std::wstring &expected)
{
   std::string output;
   auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
   while (std::chrono::steady_clock::now() < deadline)
   {
      char buffer[4096];
      size_t bytes = 0;
      TestSshReadResult result = ssh.read(buffer, sizeof(buffer), 200, &bytes);
      if (result == TestSshReadResult::DATA)
         output.append(buffer, bytes);
      std::wstring text(output.begin(), output.end());
      if ((pattern != nullptr) && std::regex_search(text, *pattern))
         return true;
      if ((pattern == nullptr) && (text.find(expected) != std::wstring::npos))
         return true;
      if ((result == TestSshReadResult::END) || (result == TestSshReadResult::FAILURE))
         return false;
   }
   return false;
}

uint32_t TestAgentSshCheckMetric(TestAgentSession &session, const std::wstring &name, std::wstring *value)
{
   std::wstring metric = name.substr(0, name.find(L'('));
   TestAgentSshCheck check{metric, CheckArgument(name, 1), CheckArgument(name, 2), CheckArgument(name, 3)};
   {
      std::lock_guard<std::mutex> lock(s_checksLock);
      s_checks.push_back(check);
   }
   size_t colon = check.target.rfind(L':');
   std::string host = CheckNarrow(check.target.substr(0, colon));
   std::string redirect = session.config().option("ssh.redirect." + host);
   if (!redirect.empty())
      host = redirect;
   uint16_t port = static_cast<uint16_t>(std::stoul(check.target.substr(colon + 1)));
   std::string keyId = CheckNarrow(CheckArgument(name, 4));
   std::string keyFile = (keyId != "0") ? session.config().option("ssh.key." + keyId) : std::string();

   TestSshSession ssh;
   bool ok = ssh.connect(host, port, CheckNarrow(check.login), CheckNarrow(check.password), keyFile) == ERR_SUCCESS;
   if (ok && (metric == L"SSH.CheckCommandMode"))
      ok = (ssh.startCommand(CheckNarrow(CheckArgument(name, 5))) == ERR_SUCCESS) && ReadCheckOutput(ssh, nullptr, CheckArgument(name, 6));
   else if (ok && (metric == L"SSH.CheckShellChannel"))
   {
      std::wregex prompt(CheckArgument(name, 5));
      ok = (ssh.startShell(CheckNarrow(CheckArgument(name, 6)), 80, 24) == ERR_SUCCESS) && ReadCheckOutput(ssh, &prompt, std::wstring());
   }
   *value = ok ? L"1" : L"0";
   return ERR_SUCCESS;
}

uint32_t TestAgentVncState(TestAgentSession &session, const std::wstring &name, std::wstring *value)
{
   std::string reply =
       session.config().option("vnc:" + CheckNarrow(CheckArgument(name, 1)) + ":" + CheckNarrow(CheckArgument(name, 2)), "0");
   *value = std::wstring(reply.begin(), reply.end());
   return ERR_SUCCESS;
}
} // namespace

std::vector<TestAgentSshCheck> TestAgentSshChecks()
{
   std::lock_guard<std::mutex> lock(s_checksLock);
   return s_checks;
}

void ClearTestAgentSshChecks()
{
   std::lock_guard<std::mutex> lock(s_checksLock);
   s_checks.clear();
}

static TestAgentMetricFamilyRegistration s_sshCheckFamily(L"SSH.Check", TestAgentMetricFamily{TestAgentSshCheckMetric, nullptr});
static TestAgentMetricFamilyRegistration s_vncStateFamily(L"VNC.ServerState", TestAgentMetricFamily{TestAgentVncState, nullptr});
