// What the server does with a tunnel an agent opened once the agent has
// identified itself, on its messages and when it closes.
#include "inbound-agent-tunnel.h"

#include <ovcore-comm-tunnel-script.h>
#include <ovcore-kernel-configvars.h>
#include <ovcore-events-builder.h>
#include <ovcore-kernel-thread-pools.h>
#include <ovcore-objects-lookup.h>
#include <ovcore-script-objects-vm.h>

#include <ovcp-codes.h>
#include <ovcp.h>
#include <ovsl-vm.h>
#include <ovthreadpool.h>

#include <algorithm>
#include <cstring>
#include <ctime>

// Certificates that expire within this many seconds are renewed.
static const int64_t RENEWAL_MARGIN = 2592000;
// The floor agent links put on their command timeout: new databases store
// "Agent.CommandTimeout" as 0, which would fail every channel request at once.
static const uint32_t MIN_REQUEST_TIMEOUT = 500;

// Certificate texts that are empty are kept as null, so readers of these members must expect null.
static wchar_t *DuplicateOrNull(const String &text)
{
   return text.isEmpty() ? nullptr : MemCopyStringW(text.cstr());
}

InboundAgentTunnel::InboundAgentTunnel(SSL_CTX *context, SSL *ssl, SOCKET socket, const InetAddress &address, uint32_t nodeId,
                                       int32_t zoneUIN, const TunnelCertificateInfo &certificate, BackgroundSocketPollerHandle *poller)
    : AgentTunnel(context, ssl, socket, address, nodeId, zoneUIN, poller)
{
   m_certificateSubject = DuplicateOrNull(certificate.subject);
   m_certificateIssuer = DuplicateOrNull(certificate.issuer);
   m_certificateCommonName = DuplicateOrNull(certificate.commonName);
   m_certificateTemplateId = DuplicateOrNull(certificate.templateId);
   m_certificateKeyFingerprint = DuplicateOrNull(certificate.publicKeyFingerprint);
   m_certificateExpirationTime = certificate.expirationTime;
   m_certificateIssueTime = certificate.issueTime;
   m_requestTimeout = std::max(ConfigReadULong(L"Agent.CommandTimeout", 4000), MIN_REQUEST_TIMEOUT);
}

const wchar_t *InboundAgentTunnel::displayName() const
{
   // Prefers the host name, then the system name, and never returns null.
   return (m_hostname[0] != 0) ? m_hostname : ((m_systemName != nullptr) ? m_systemName : L"");
}

void InboundAgentTunnel::restartIdlePeriod()
{
   m_connectionTime = time(nullptr);
}

// Two limits apply, whichever is reached first: the time left and the age. With the default
// interval of 30 days, a certificate valid for 90 days is renewed 30 days after issue, although 60
// days remain. Externally provided certificates and those without an expiration time are left
// alone.
bool InboundAgentTunnel::needsCertificateRenewal() const
{
   if (m_extProvCertificate || (m_certificateExpirationTime <= 0))
      return false;
   int64_t now = time(nullptr);
   // Widened before multiplying, since an interval above 24855 days would overflow 32 bits as
   // seconds.
   int64_t reissueInterval = static_cast<int64_t>(ConfigReadInt(L"AgentTunnels.Certificates.ReissueInterval", 30)) * 86400;
   return (m_certificateExpirationTime - now <= RENEWAL_MARGIN) || (now - m_certificateIssueTime >= reissueInterval);
}

// Returning true means the message was handled and deleted here; on false it still belongs to the
// caller.
bool InboundAgentTunnel::processCustomMessage(OVCPMessage *msg)
{
   switch (msg->getCode())
   {
   case CMD_REQUEST_CERTIFICATE:
      processCertificateRequest(*msg);
      delete msg;
      return true;
   case CMD_KEEPALIVE:
   {
      // Carries the request's id, so that the agent can match the answer to it.
      OVCPMessage reply(CMD_KEEPALIVE, msg->getId(), 5);
      sendMessage(reply);
      delete msg;
      return true;
   }
   default:
      return false;
   }
}

// Runs as a pool task and owns the VM, which it deletes whether or not the script succeeded.
static void RunTunnelHook(OVSL_VM *vm, const wchar_t *hookName)
{
   if (!vm->run())
      ReportScriptError(L"Tunnel", nullptr, 0, vm->getErrorText(), L"%ls", hookName);
   delete vm;
}

void InboundAgentTunnel::runHookScript()
{
   // A string literal, so the pointer is still good when the pool task uses it after this method
   // has returned.
   const wchar_t *hookName = (m_nodeId != 0) ? L"Hook::OpenBoundTunnel" : L"Hook::OpenUnboundTunnel";
   std::shared_ptr<NetObj> node = (m_nodeId != 0) ? FindObjectById(m_nodeId, OBJECT_NODE) : nullptr;
   ScriptVMHandle handle = CreateServerScriptVM(hookName, node, nullptr);
   if (!handle.isValid())
   {
      debugPrintf(5, L"Hook script %ls %ls", hookName, (handle.reason == SCRIPT_IS_EMPTY) ? L"is empty" : L"not found");
      return;
   }
   // Must be set before the VM is queued, as the script may start on another thread at once.
   handle.vm->setGlobalVariable("$tunnel", CreateTunnelScriptObject(handle.vm, shared_from_this()));
   ThreadPoolExecute(g_mainThreadPool, RunTunnelHook, handle.vm, hookName);
}

static String HardwareIdText(const uint8_t *hardwareId)
{
   // Twenty bytes at two digits each plus the terminator. Each swprintf writes its own terminator,
   // which the next pair overwrites.
   wchar_t text[41];
   for (int i = 0; i < 20; i++)
      swprintf(&text[i * 2], 3, L"%02X", hardwareId[i]);
   return String(text);
}

void InboundAgentTunnel::compareHostData()
{
   // Moving the pointer out makes this a one-time comparison and lets go of the old tunnel on
   // return.
   std::shared_ptr<AgentTunnel> previous = std::move(m_previousTunnel);
   if (previous == nullptr)
      return;
   // The IP address is not compared, so a change of address alone raises no event, though both
   // addresses are reported when something else differs. TunnelText makes a missing system name
   // equal to an empty one and keeps null out of wcscmp.
   bool same = (memcmp(previous->getHardwareId(), m_hardwareId, sizeof(m_hardwareId)) == 0) && (previous->getAgentId() == m_agentId) &&
               (wcscmp(previous->getHostname(), m_hostname) == 0) &&
               (wcscmp(TunnelText(previous->getSystemName()), TunnelText(m_systemName)) == 0);
   if (same)
      return;
   debugPrintf(
       3,
       L"Host data mismatch with existing tunnel (IP address: %ls -> %ls, Hostname: \"%ls\" -> \"%ls\", System name: \"%ls\" -> \"%ls\")",
       previous->getAddress().toString().cstr(), m_address.toString().cstr(), previous->getHostname(), m_hostname,
       TunnelText(previous->getSystemName()), TunnelText(m_systemName));
   EventBuilder(SYS_TUNNEL_HOST_DATA_MISMATCH, m_nodeId)
       .param(L"tunnelId", m_id)
       .param(L"oldIPAddress", previous->getAddress())
       .param(L"newIPAddress", m_address)
       .param(L"oldSystemName", previous->getSystemName())
       .param(L"newSystemName", m_systemName)
       .param(L"oldHostName", previous->getHostname())
       .param(L"newHostName", m_hostname)
       .param(L"oldHardwareId", HardwareIdText(previous->getHardwareId()))
       .param(L"newHardwareId", HardwareIdText(m_hardwareId))
       .post();
}

// The hook and the update notice concern every tunnel; the open event, renewal and host comparison
// need a node and are skipped for an unbound one. The tunnel must already be held by a shared
// pointer, or shared_from_this fails.
void InboundAgentTunnel::onSetupComplete()
{
   runHookScript();
   std::shared_ptr<InboundAgentTunnel> self = std::static_pointer_cast<InboundAgentTunnel>(shared_from_this());
   NotifyTunnelUpdate(self);
   if (m_nodeId == 0)
      return;
   EventBuilder event(SYS_TUNNEL_OPEN, m_nodeId);
   AddTunnelEventParameters(event, *this);
   event.post();
   if (needsCertificateRenewal())
   {
      debugPrintf(4, L"Certificate will expire soon, requesting renewal");
      // Renewal is left to the pool so that set-up does not wait for it. The task takes a shared
      // pointer, which keeps the tunnel alive until it is done.
      ThreadPoolExecute(g_mainThreadPool, RenewTunnelCertificate, self);
   }
   compareHostData();
}

void InboundAgentTunnel::onTunnelClose()
{
   UnregisterAgentTunnel(this);
}
