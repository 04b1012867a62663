// The configuration poll's SSH probe, through the node's SSH proxy agent:
// the node's own login, else the zone's ports and credentials (where the
// node may be offered them) for the next poll; the command and interactive
// channels; and the SM-CLP probe behind a working login.
#include "ovcore-nodes-ssh-vnc.h"
#include "ovcore-nodes-credentials.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects-usable-address.h"
#include "node-conf-poll-internal.h"
#include "node-access-internal.h"

#include <ovlog.h>
#include <ovsrvndd.h>
#include <ovstrlist.h>

#define SSH_PROBE_TAG L"poll.conf"

static SSHDriverHints SshProbeHints(const NetworkDeviceDriver *driver)
{
   SSHDriverHints hints;
   if (driver != nullptr)
      driver->getSSHDriverHints(&hints);
   return hints;
}

// kind: "command" or "interactive".
static void ReportSshChannel(Node *node, const wchar_t *kind, bool available)
{
   if (available)
   {
      node->sendPollerMsg(L"\x7Fi   SSH %ls channel is available\r\n", kind);
      ovlog_debug_tag(SSH_PROBE_TAG, 7, L"ConfPoll(%ls): SSH %ls channel available", node->getName(), kind);
   }
   else
   {
      node->sendPollerMsg(L"   SSH %ls channel is not available\r\n", kind);
      ovlog_debug_tag(SSH_PROBE_TAG, 6, L"ConfPoll(%ls): SSH %ls channel not available", node->getName(), kind);
   }
}

bool Node::checkSshConnection()
{
   String login = getSshLogin();
   if (login.isEmpty())
      return false;
   return SSHCheckConnection(getEffectiveProxy(ProxyKind::SSH), getPrimaryIpAddress(), getSshPort(), login, getSshPassword(), getSshKeyId());
}

bool NodeConfPollSteps::confPollSsh(Node &node)
{
   if ((node.getFlags() & NF_DISABLE_SSH) || !IsUsableUnicastAddress(node.getPrimaryIpAddress()))
      return false;
   node.sendPollerMsg(L"   Checking SSH connectivity...\r\n");
   InetAddress address = node.getPrimaryIpAddress();
   uint16_t port = node.getSshPort();
   String login = node.getSshLogin();
   String password = node.getSshPassword();
   uint32_t keyId = node.getSshKeyId();
   uint32_t proxyId = node.getEffectiveProxy(ProxyKind::SSH);
   auto proxy = std::static_pointer_cast<Node>(FindObjectById(proxyId, OBJECT_NODE));

   bool loginWorks = false;
   if (!login.isEmpty() && (proxy != nullptr))
   {
      if (SSHProxyCanCarryPassword(proxy.get(), password))
         loginWorks = SSHCheckConnection(proxy.get(), address, port, login, password, keyId);
      else
         node.sendPollerMsg(L"\x7Fw"
                            L"   SSH check skipped: the link to the SSH proxy is not encrypted\r\n");
   }
   if (!loginWorks)
   {
      SSHCredentials credentials;
      uint16_t foundPort = 0;
      bool found = node.mayOfferStoredCredentials() && SSHCheckCommSettings(proxyId, address, node.getZoneUIN(), &credentials, &foundPort);
      if (found)
      {
         node.setSshPort(foundPort);
         node.setSshCredentials(credentials.login, credentials.password);
         node.setSshKeyId(credentials.keyId);
      }
      node.sendPollerMsg(L"   Cannot connect to SSH\r\n");
      ovlog_debug_tag(SSH_PROBE_TAG, 6, L"ConfPoll(%ls): SSH unreachable", node.name);
      return found;
   }

   node.sendPollerMsg(L"\x7Fi"
                      L"   SSH connection is available\r\n");
   ovlog_debug_tag(SSH_PROBE_TAG, 7, L"ConfPoll(%ls): SSH connected", node.name);
   SSHDriverHints hints = SshProbeHints(node.getDriver());

   node.sendPollerMsg(L"   Checking SSH command channel...\r\n");
   bool commandChannel =
       SSHCheckCommandMode(proxy.get(), address, port, login, password, keyId, hints.testCommand, hints.testCommandOutput);
   ReportSshChannel((&node), L"command", commandChannel);

   node.sendPollerMsg(L"   Checking SSH interactive channel...\r\n");
   bool shellChannel = SSHCheckShellChannel(proxy.get(), address, port, login, password, keyId, hints.promptPattern, hints.terminalType);
   if (!shellChannel && (hints.enabledPromptPattern != nullptr) && (*hints.enabledPromptPattern != 0))
      shellChannel =
          SSHCheckShellChannel(proxy.get(), address, port, login, password, keyId, hints.enabledPromptPattern, hints.terminalType);
   ReportSshChannel((&node), L"interactive", shellChannel);

   bool changed = node.updateCapabilities(NC_IS_SSH, true);
   changed |= node.updateCapabilities(NC_SSH_COMMAND_CHANNEL, commandChannel);
   changed |= node.updateCapabilities(NC_SSH_INTERACTIVE_CHANNEL, shellChannel);
   onProbeReachedNode(node);
   changed |= confPollSmclp(node);
   return changed;
}

bool NodeConfPollSteps::confPollSmclp(Node &node)
{
   StringBuffer version;
   if (!node.getDataFromSmclp(L"version", &version) || !version.contains(L"status=0"))
   {
      node.sendPollerMsg(L"   SM-CLP protocol is not supported\r\n");
      ovlog_debug_tag(SSH_PROBE_TAG, 6, L"ConfPoll(%ls): SM-CLP protocol is not supported", node.name);
      return false;
   }
   node.sendPollerMsg(L"\x7Fi"
                      L"   SM-CLP protocol is supported\r\n");
   ovlog_debug_tag(SSH_PROBE_TAG, 7, L"ConfPoll(%ls): SM-CLP protocol is supported", node.name);
   bool changed = node.updateCapabilities(NC_IS_SMCLP, true);
   if (node.getFlags() & NF_DISABLE_SMCLP_PROPERTIES)
      return changed;

   node.sendPollerMsg(L"   Reading list of available SM-CLP targets and properties...\r\n");
   std::unique_ptr<StringList> metrics(NodeAccessSteps::getAvailableMetricFromSmclp(node));
   {
      LockGuard guard(node.m_mutex);
      node.m_remoteAccess.smclpMetrics = (metrics != nullptr) ? *metrics : StringList();
   }
   if (metrics == nullptr)
      node.sendPollerMsg(L"\x7F"
                         L"e   Unable to get SM-CLP metric list\r\n");
   else
      node.sendPollerMsg(L"\x7Fi"
                         L"   %d SM-CLP metrics read\r\n",
                         metrics->size());
   return changed;
}

namespace
{
// The reading of "show -a": a target line ("/..."), its "Properties", the
// property lines up to "Verbs", then the verbs line, which decides whether
// the target's properties count: a target that can be deleted is not one
// to read metrics from.
class SmclpTargetReader
{
 public:
   explicit SmclpTargetReader(StringList *result) : m_result(result) {}

   void readLine(const String &line)
   {
      switch (m_state)
      {
      case 0:
         if (line.startsWith(L"/"))
         {
            m_target = line;
            m_state = 1;
         }
         break;
      case 1:
         if (line.equals(L"Properties"))
            m_state = 2;
         break;
      case 2:
         if (line.equals(L"Verbs"))
         {
            m_state = 3;
         }
         else
         {
            ssize_t equals = line.find(L'=');
            m_pending.add(m_target + L"/" + ((equals >= 0) ? line.left(equals) : line));
         }
         break;
      default:
         if (!line.contains(L"delete"))
            m_result->addAll(m_pending);
         m_pending.clear();
         m_state = 0;
         break;
      }
   }

 private:
   StringList *m_result;
   StringList m_pending;
   String m_target;
   int m_state = 0;
};
} // namespace

StringList *NodeAccessSteps::getAvailableMetricFromSmclp(Node &node)
{
   StringList *result = nullptr;
   if (!(node.getState() & (DCSF_UNREACHABLE | NSF_SSH_UNREACHABLE)) && (node.getCapabilities() & NC_IS_SMCLP))
   {
      StringBuffer output;
      if (node.getDataFromSmclp(L"show -a", &output))
      {
         result = new StringList();
         SmclpTargetReader reader(result);
         StringList lines = output.split(L"\n", true);
         for (int i = 0; i < lines.size(); i++)
            reader.readLine(lines.get(i));
      }
   }
   ovlog_debug_tag(L"dc.smclp", 7, L"Node::getAvailableMetricFromSMCLP(%ls)", node.name);
   return result;
}

StringList Node::getSmclpMetrics() const
{
   LockGuard guard(m_mutex);
   return m_remoteAccess.smclpMetrics;
}
