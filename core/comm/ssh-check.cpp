/*
 * Tests an SSH login from a proxy node's agent by asking that agent for a single metric whose
 * arguments are the target, login, password and key id. The proxy must be found, connected and
 * allowed to carry the password before the request is built. Each failure on the way gives false,
 * just as a refused login does, so callers cannot tell them apart.
 */
#include "ovcore-comm-ssh-check.h"

#include "ovcore-nodes-node.h"
#include "ovcore-objects-lookup.h"

#include <ovlog.h>
#include <ovsrv-agent-connection.h>
#include <ovsrv-agent-errors.h>
#include <ovstring.h>

#include <cwchar>

static constexpr size_t SSH_CHECK_REPLY_SIZE = 64;

// The text as one quoted metric argument: in double quotes, or in single
// quotes when it holds a double one. A text holding both cannot be passed
// without changing the other arguments, so it is refused.
static bool AppendQuotedArgument(StringBuffer *metric, const wchar_t *text)
{
   // For a"b the quote becomes a single one and the text passes; for a"b'c the single quote is
   // found as well, and nothing is appended.
   wchar_t quote = (wcschr(text, L'"') == nullptr) ? L'"' : L'\'';
   if (wcschr(text, quote) != nullptr)
      return false;
   metric->append(quote);
   metric->append(text);
   metric->append(quote);
   return true;
}

bool SSHCheckConnection(uint32_t proxyId, const InetAddress &address, uint16_t port, const wchar_t *login, const wchar_t *password,
                        uint32_t keyId)
{
   auto proxy = std::static_pointer_cast<Node>(FindObjectById(proxyId, OBJECT_NODE));
   if (proxy == nullptr)
      return false;
   std::shared_ptr<AgentConnectionEx> connection = proxy->acquireProxyConnection(SSH_PROXY);
   // Checked before the password is put into any request text.
   if ((connection == nullptr) || !connection->canCarryPassword(password, L"SSH.CheckConnection"))
      return false;

   StringBuffer metric(L"SSH.CheckConnection(");
   metric.append(address.toString());
   metric.append(L':');
   metric.append(static_cast<uint32_t>(port));
   metric.append(L',');
   bool quoted = AppendQuotedArgument(&metric, login);
   metric.append(L',');
   // Skipped when the login was refused; the incomplete metric is then dropped below and never
   // sent.
   quoted = quoted && AppendQuotedArgument(&metric, password);
   if (!quoted)
   {
      ovlog_debug_tag(L"ssh", 5, L"SSHCheckConnection(%ls:%u): login or password cannot be quoted", address.toString().cstr(),
                      static_cast<uint32_t>(port));
      return false;
   }
   metric.append(L',');
   metric.append(keyId);
   metric.append(L')');

   wchar_t reply[SSH_CHECK_REPLY_SIZE];
   if (connection->getParameter(metric.cstr(), reply, SSH_CHECK_REPLY_SIZE) != ERR_SUCCESS)
      return false;
   // Text that does not start with a number converts to 0 and so counts as a failed check.
   return wcstol(reply, nullptr, 10) != 0;
}
