// SSH and VNC checks run by a proxy node's agent, and the searches of the
// zone's ports and SSH credentials built on them.
#include "ovcore-nodes-ssh-vnc.h"
#include "ovcore-nodes-credentials.h"
#include "ovcore-nodes-node.h"
#include "ovcore-nodes.h"
#include "ovcore-objects-lookup.h"

#include <ovlog.h>
#include <ovsrv-agent-connection.h>
#include <ovstring.h>
#include <ovunicode.h>

#include <cwchar>
#include <memory>

#define SSH_DEBUG_TAG L"ssh"
#define VNC_DEBUG_TAG L"vnc"

static const wchar_t *const DEFAULT_TEST_COMMAND = L"echo orvane_test_12345";
static const wchar_t *const DEFAULT_EXPECTED_OUTPUT = L"orvane_test_12345";
static const wchar_t *const DEFAULT_PROMPT_PATTERN = L"[>$#]\\s*$";
static const wchar_t *const DEFAULT_TERMINAL_TYPE = L"vt100";

static std::shared_ptr<Node> FindProxyNode(uint32_t proxyId)
{
   return std::static_pointer_cast<Node>(FindObjectById(proxyId, OBJECT_NODE));
}

// The caller's 8-bit text cut to maxLength characters, or the default when
// it gives none.
static String TextOrDefault(const char *text, size_t maxLength, const wchar_t *defaultText)
{
   if ((text == nullptr) || (*text == 0))
      return String(defaultText);
   std::unique_ptr<wchar_t[], decltype(&free)> wide(WideStringFromUTF8String(text), &free);
   String result(wide.get());
   if (result.length() > maxLength)
      result = String(wide.get(), maxLength);
   return result;
}

static void AppendQuoted(StringBuffer *metric, const wchar_t *text)
{
   metric->append(L",\"");
   metric->append(EscapeStringForAgent((text != nullptr) ? text : L""));
   metric->append(L"\"");
}

// "name(address:port,"login","password",keyId" without the closing parenthesis.
static StringBuffer SshMetricHead(const wchar_t *name, const InetAddress &address, uint16_t port, const wchar_t *login,
                                  const wchar_t *password, uint32_t keyId)
{
   StringBuffer metric;
   metric.appendFormattedString(L"%ls(%ls:%u", name, address.toString().cstr(), static_cast<uint32_t>(port));
   AppendQuoted(&metric, login);
   AppendQuoted(&metric, password);
   metric.appendFormattedString(L",%u", keyId);
   return metric;
}

bool SSHProxyCanCarryPassword(Node *proxy, const wchar_t *password)
{
   if ((password == nullptr) || (*password == 0))
      return true;
   std::shared_ptr<AgentConnectionEx> connection = proxy->getAgentConnection();
   return (connection != nullptr) && connection->canCarryPassword(password, L"SSH check");
}

static bool RunSshCheck(Node *proxy, const wchar_t *password, StringBuffer *metric)
{
   if ((proxy == nullptr) || !SSHProxyCanCarryPassword(proxy, password))
      return false;
   metric->append(L")");
   wchar_t reply[64] = L"";
   if (proxy->getMetricFromAgent(metric->cstr(), reply, 64) != DCE_SUCCESS)
      return false;
   return wcstol(reply, nullptr, 10) != 0;
}

bool SSHCheckConnection(Node *proxy, const InetAddress &address, uint16_t port, const wchar_t *login, const wchar_t *password,
                        uint32_t keyId)
{
   StringBuffer metric = SshMetricHead(L"SSH.CheckConnection", address, port, login, password, keyId);
   return RunSshCheck(proxy, password, &metric);
}

bool SSHCheckConnection(uint32_t proxyId, const InetAddress &address, uint16_t port, const wchar_t *login, const wchar_t *password,
                        uint32_t keyId)
{
   return SSHCheckConnection(FindProxyNode(proxyId).get(), address, port, login, password, keyId);
}

bool SSHCheckCommandMode(Node *proxy, const InetAddress &address, uint16_t port, const wchar_t *login, const wchar_t *password,
                         uint32_t keyId, const char *command, const char *expectedOutput)
{
   StringBuffer metric = SshMetricHead(L"SSH.CheckCommandMode", address, port, login, password, keyId);
   AppendQuoted(&metric, TextOrDefault(command, 255, DEFAULT_TEST_COMMAND));
   AppendQuoted(&metric, TextOrDefault(expectedOutput, 255, DEFAULT_EXPECTED_OUTPUT));
   return RunSshCheck(proxy, password, &metric);
}

bool SSHCheckCommandMode(uint32_t proxyId, const InetAddress &address, uint16_t port, const wchar_t *login, const wchar_t *password,
                         uint32_t keyId, const char *command, const char *expectedOutput)
{
   return SSHCheckCommandMode(FindProxyNode(proxyId).get(), address, port, login, password, keyId, command, expectedOutput);
}

bool SSHCheckShellChannel(Node *proxy, const InetAddress &address, uint16_t port, const wchar_t *login, const wchar_t *password,
                          uint32_t keyId, const char *promptPattern, const char *terminalType)
{
   StringBuffer metric = SshMetricHead(L"SSH.CheckShellChannel", address, port, login, password, keyId);
   AppendQuoted(&metric, TextOrDefault(promptPattern, 255, DEFAULT_PROMPT_PATTERN));
   AppendQuoted(&metric, TextOrDefault(terminalType, 31, DEFAULT_TERMINAL_TYPE));
   return RunSshCheck(proxy, password, &metric);
}

bool SSHCheckShellChannel(uint32_t proxyId, const InetAddress &address, uint16_t port, const wchar_t *login, const wchar_t *password,
                          uint32_t keyId, const char *promptPattern, const char *terminalType)
{
   return SSHCheckShellChannel(FindProxyNode(proxyId).get(), address, port, login, password, keyId, promptPattern, terminalType);
}

bool VNCCheckConnection(Node *proxy, const InetAddress &address, uint16_t port)
{
   if (proxy == nullptr)
      return false;
   StringBuffer metric;
   metric.appendFormattedString(L"VNC.ServerState(%ls,%u)", address.toString().cstr(), static_cast<uint32_t>(port));
   wchar_t reply[2] = L"";
   return (proxy->getMetricFromAgent(metric.cstr(), reply, 2) == DCE_SUCCESS) && (reply[0] == L'1');
}

bool VNCCheckConnection(uint32_t proxyId, const InetAddress &address, uint16_t port)
{
   return VNCCheckConnection(FindProxyNode(proxyId).get(), address, port);
}

bool SSHCheckCommSettings(uint32_t proxyId, const InetAddress &address, int32_t zoneUIN, SSHCredentials *selectedCredentials,
                          uint16_t *selectedPort)
{
   String addressText = address.toString();
   std::shared_ptr<Node> proxy = FindProxyNode(proxyId);
   if (proxy == nullptr)
   {
      ovlog_debug_tag(SSH_DEBUG_TAG, 5, L"SSHCheckCommSettings(%ls): invalid proxy node ID %u", addressText.cstr(), proxyId);
      return false;
   }
   std::vector<uint16_t> ports = GetWellKnownPorts(L"ssh", zoneUIN);
   std::vector<SSHCredentials> credentials = GetSSHCredentials(zoneUIN);
   bool found = false;
   for (size_t p = 0; (p < ports.size()) && !found; p++)
   {
      for (size_t c = 0; (c < credentials.size()) && !found; c++)
      {
         const SSHCredentials &candidate = credentials[c];
         ovlog_debug_tag(SSH_DEBUG_TAG, 5, L"SSHCheckCommSettings(%ls): trying port %d login name %ls", addressText.cstr(), ports[p],
                         candidate.login);
         if (!SSHCheckConnection(proxy.get(), address, ports[p], candidate.login, candidate.password, candidate.keyId))
            continue;
         found = true;
         if (selectedPort != nullptr)
            *selectedPort = ports[p];
         if (selectedCredentials != nullptr)
            *selectedCredentials = candidate;
      }
   }
   ovlog_debug_tag(SSH_DEBUG_TAG, 5, L"SSHCheckCommSettings(%ls): %ls", addressText.cstr(), found ? L"success" : L"failure");
   return found;
}

bool VNCCheckCommSettings(uint32_t proxyId, const InetAddress &address, int32_t zoneUIN, uint16_t *selectedPort)
{
   String addressText = address.toString();
   std::shared_ptr<Node> proxy = FindProxyNode(proxyId);
   if (proxy == nullptr)
   {
      ovlog_debug_tag(VNC_DEBUG_TAG, 5, L"VNCCheckCommSettings(%ls): invalid proxy node ID %u", addressText.cstr(), proxyId);
      return false;
   }
   bool found = false;
   for (uint16_t port : GetWellKnownPorts(L"vnc", zoneUIN))
   {
      ovlog_debug_tag(VNC_DEBUG_TAG, 5, L"VNCCheckCommSettings(%ls): trying port %d", addressText.cstr(), port);
      if (VNCCheckConnection(proxy.get(), address, port))
      {
         found = true;
         if (selectedPort != nullptr)
            *selectedPort = port;
         break;
      }
   }
   ovlog_debug_tag(VNC_DEBUG_TAG, 5, L"VNCCheckCommSettings(%ls): %ls", addressText.cstr(), found ? L"success" : L"failure");
   return found;
}
