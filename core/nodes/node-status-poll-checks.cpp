// The status poll's access method checks: each method tried once, its
// result counted against the method's state with hysteresis, its capability
// dropped after a long silence, and the proxies it went through recorded as
// evidence for the network path check.
#include "access-hysteresis.h"
#include "node-status-poll.h"

#include "ovcore-comm-ethernetip.h"
#include "ovcore-config-tools-resolver.h"
#include "ovcore-kernel-configvars.h"
#include "ovcore-events-builder.h"
#include "ovcore-objects-poller-info.h"
#include "ovcore-nodes-clock.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects-usable-address.h"

#include <ovlog.h>
#include <ovsnmp-codes.h>
#include <ovsnmp-request.h>
#include <ovsnmp-transport.h>
#include <ovsrv-agent-connection.h>
#include <ovsrv-agent-errors.h>
#include <ovsrv-modbus-transport.h>

#include <cstring>

// "On failure" of "Objects.Nodes.ResolveDNSToIPOnStatusPoll".
static constexpr uint32_t RESOLVE_ON_FAILURE = 2;
static constexpr uint32_t EIP_IDENTITY_TIMEOUT_MS = 5000;
static const wchar_t DEFAULT_SNMP_TEST_OID[] = L".1.3.6.1.2.1.1.2.0";

struct AccessMethodTraits
{
   uint64_t capability;
   uint32_t stateBit;
   uint32_t lossEvent;
   uint32_t restoreEvent;
   const wchar_t *restoreMessage; // null: none
   const wchar_t *expiryMessage;
   // A failure may mean the host name moved: resolved again in "On failure" mode.
   bool resolvesOnFailure;
};

// In the order of StatusPollAccessMethod.
static const AccessMethodTraits s_accessMethods[] = {
    {NC_IS_NATIVE_AGENT, NSF_AGENT_UNREACHABLE, SYS_AGENT_UNREACHABLE, SYS_AGENT_OK,
     POLL_MSG_INFO L"Connectivity with Orvane agent restored\r\n", POLL_MSG_WARNING L"Attribute isOrvaneAgent set to FALSE\r\n", true},
    {NC_IS_SNMP, NSF_SNMP_UNREACHABLE, SYS_SNMP_UNREACHABLE, SYS_SNMP_OK, POLL_MSG_INFO L"Connectivity with SNMP agent restored\r\n",
     POLL_MSG_WARNING L"Attribute isSNMP set to FALSE\r\n", true},
    {NC_IS_SSH, NSF_SSH_UNREACHABLE, SYS_SSH_UNREACHABLE, SYS_SSH_OK, nullptr, POLL_MSG_WARNING L"Attribute isSSH set to FALSE\r\n", false},
    {NC_IS_NETCONF, NSF_NETCONF_UNREACHABLE, SYS_NETCONF_UNREACHABLE, SYS_NETCONF_OK, nullptr,
     POLL_MSG_WARNING L"Attribute isNetconf set to FALSE\r\n", false},
    {NC_IS_ETHERNET_IP, NSF_ETHERNET_IP_UNREACHABLE, SYS_ETHERNET_IP_UNREACHABLE, SYS_ETHERNET_IP_OK,
     POLL_MSG_INFO L"EtherNet/IP connectivity restored\r\n", POLL_MSG_WARNING L"Attribute isEtherNetIP set to FALSE\r\n", true},
    {NC_IS_MODBUS_TCP, NSF_MODBUS_UNREACHABLE, SYS_MODBUS_UNREACHABLE, SYS_MODBUS_OK, POLL_MSG_INFO L"Modbus TCP connectivity restored\r\n",
     POLL_MSG_WARNING L"Attribute isModbusTCP set to FALSE\r\n", true},
};

time_t &NodeStatusPoll::failTime(StatusPollAccessMethod method)
{
   switch (method)
   {
   case ACCESS_METHOD_AGENT:
      return m_node.m_pollState.failTimeAgent;
   case ACCESS_METHOD_SNMP:
      return m_node.m_pollState.failTimeSnmp;
   case ACCESS_METHOD_SSH:
      return m_node.m_pollState.failTimeSsh;
   case ACCESS_METHOD_NETCONF:
      return m_node.m_pollState.failTimeNetconf;
   case ACCESS_METHOD_ETHERNET_IP:
      return m_node.m_pollState.failTimeEtherNetIP;
   default:
      return m_node.m_pollState.failTimeModbus;
   }
}

void NodeStatusPoll::postToPollQueue(uint32_t eventCode)
{
   if (m_eventQueue != nullptr)
      EventBuilder(eventCode, m_node.getId()).post(m_eventQueue.get());
}

void NodeStatusPoll::methodAnswered(StatusPollAccessMethod method)
{
   const AccessMethodTraits &traits = s_accessMethods[method];
   AccessStep step;
   {
      LockGuard guard(m_node.m_mutex);
      AccessReachability reachability = {(m_node.m_state & traits.stateBit) != 0, m_node.m_pollState.accessPollCounts[method]};
      step = CountAnswer(&reachability, m_requiredPolls);
      m_node.m_pollState.accessPollCounts[method] = reachability.count;
      if (step == AccessStep::RESTORED)
         m_node.m_state &= ~traits.stateBit;
   }
   if (step != AccessStep::RESTORED)
      return;
   postToPollQueue(traits.restoreEvent);
   if (traits.restoreMessage != nullptr)
      m_node.sendPollerMsg(traits.restoreMessage);
   if (method == ACCESS_METHOD_SNMP)
      ovlog_debug_tag(STATUS_POLL_DEBUG_TAG, 6, L"StatusPoll(%ls): Connectivity with SNMP agent restored", m_node.getName());
}

bool NodeStatusPoll::primaryAddressMoved()
{
   String hostName = m_node.getPrimaryHostName();
   if (hostName.isEmpty())
      return false;
   InetAddress resolved = ResolveHostName(m_node.getZoneUIN(), hostName.cstr(), 0);
   if (!IsUsableUnicastAddress(resolved) || resolved.equals(m_node.getPrimaryIpAddress()))
      return false;
   ovlog_debug_tag(STATUS_POLL_DEBUG_TAG, 6, L"StatusPoll(%ls): primary IP address changed, restarting poll", m_node.getName());
   m_updatePrimaryIp = true;
   return true;
}

bool NodeStatusPoll::methodFailed(StatusPollAccessMethod method)
{
   const AccessMethodTraits &traits = s_accessMethods[method];
   AccessStep step = AccessStep::NONE;
   bool expired = false;
   {
      LockGuard guard(m_node.m_mutex);
      AccessReachability reachability = {(m_node.m_state & traits.stateBit) != 0, m_node.m_pollState.accessPollCounts[method]};
      if (reachability.unreachable)
      {
         CapabilityExpiry expiry = {m_now,
                                    failTime(method),
                                    m_node.m_pollState.recoveryTime,
                                    m_expiration,
                                    m_gracePeriod,
                                    (m_node.m_expectedCapabilities & traits.capability) != 0,
                                    (m_node.m_state & DCSF_UNREACHABLE) != 0};
         expired = IsCapabilityExpired(expiry);
      }
      else
      {
         step = CountNoAnswer(&reachability, m_requiredPolls);
         m_node.m_pollState.accessPollCounts[method] = reachability.count;
      }
   }
   if (expired)
   {
      expireCapability(method);
      return false;
   }
   if (step != AccessStep::THRESHOLD_REACHED)
      return false;
   if (traits.resolvesOnFailure && (g_resolveDNSToIPOnStatusPoll == RESOLVE_ON_FAILURE) && primaryAddressMoved())
      return true;
   {
      LockGuard guard(m_node.m_mutex);
      AccessReachability reachability = {false, m_node.m_pollState.accessPollCounts[method]};
      MarkUnreachable(&reachability);
      m_node.m_pollState.accessPollCounts[method] = reachability.count;
      m_node.m_state |= traits.stateBit;
      failTime(method) = NodesNow();
   }
   postToPollQueue(traits.lossEvent);
   return false;
}

void NodeStatusPoll::expireCapability(StatusPollAccessMethod method)
{
   const AccessMethodTraits &traits = s_accessMethods[method];
   bool smclpRemoved = false;
   {
      LockGuard guard(m_node.m_mutex);
      m_node.m_capabilities &= ~traits.capability;
      m_node.m_state &= ~traits.stateBit;
      if (method == ACCESS_METHOD_AGENT)
      {
         m_node.m_agentState.version = L"";
         m_node.m_agentState.platformName = L"";
         m_node.m_agentState.agentPlatformName = L"";
      }
      else if (method == ACCESS_METHOD_SNMP)
      {
         m_node.m_snmp.objectId = SNMP_ObjectId();
      }
      else if ((method == ACCESS_METHOD_SSH) && (m_node.m_capabilities & NC_IS_SMCLP))
      {
         m_node.m_capabilities &= ~NC_IS_SMCLP;
         smclpRemoved = true;
      }
   }
   if (method == ACCESS_METHOD_SNMP)
      ovlog_debug_tag(STATUS_POLL_DEBUG_TAG, 4, L"StatusPoll(%ls): Attribute isSNMP set to FALSE", m_node.getName());
   m_node.sendPollerMsg(traits.expiryMessage);
   if (smclpRemoved)
      m_node.sendPollerMsg(POLL_MSG_WARNING L"Attribute isSM-CLP set to FALSE\r\n");
}

uint32_t NodeStatusPoll::sendSnmpTest(SNMP_Transport *transport)
{
   SharedString testOid = m_node.getCustomAttribute(L"snmp.testoid");
   const wchar_t *oid = (!testOid.isNull() && (testOid.cstr()[0] != 0)) ? testOid.cstr() : DEFAULT_SNMP_TEST_OID;
   wchar_t buffer[512];
   return SnmpGet(m_node.getSnmpVersion(), transport, oid, nullptr, 0, buffer, sizeof(buffer), 0);
}

void NodeStatusPoll::learnSnmpEngines(SNMP_Transport *transport)
{
   if ((transport->getSnmpVersion() != SNMP_VERSION_3) || (transport->getAuthoritativeEngine().getIdLength() == 0))
      return;
   LockGuard guard(m_node.m_mutex);
   m_node.m_snmp.security.setAuthoritativeEngine(transport->getAuthoritativeEngine());
   m_node.m_snmp.security.recalculateKeys();
   const SNMP_Engine &contextEngine = transport->getContextEngine();
   if (contextEngine.getIdLength() != 0)
      m_node.m_snmp.contextEngineId.assign(contextEngine.getId(), contextEngine.getId() + contextEngine.getIdLength());
}

// The failures a second try may cure: a v3 agent that restarted (time-out
// after forgetting its engine time, or an engine id it no longer knows) and
// a proxy link that broke. Each retry costs one of the poll's budget.
bool NodeStatusPoll::retrySnmp(uint32_t result, SNMP_Transport *transport)
{
   if (m_retryBudget <= 0)
      return false;
   bool v3 = (m_node.getSnmpVersion() == SNMP_VERSION_3);
   if ((result == SNMP_ERR_TIMEOUT) && v3 && m_node.resetSnmpEngineTime())
   {
      ovlog_debug_tag(STATUS_POLL_DEBUG_TAG, 6, L"StatusPoll(%ls): SNMPv3 request timeout, cached engine boots and time reset",
                      m_node.getName());
      m_retryBudget--;
      return true;
   }
   if ((result == SNMP_ERR_COMM) && transport->isProxyTransport())
   {
      ovlog_debug_tag(STATUS_POLL_DEBUG_TAG, 6,
                      L"StatusPoll(%ls): got communication error on proxy transport, checking connection to proxy", m_node.getName());
      uint32_t proxyId = m_node.getEffectiveProxy(ProxyKind::SNMP, ProxySelection::AVAILABLE);
      auto proxy = std::static_pointer_cast<Node>(FindObjectById(proxyId, OBJECT_NODE));
      if (proxy == nullptr)
      {
         ovlog_debug_tag(STATUS_POLL_DEBUG_TAG, 6, L"StatusPoll(%ls): cannot find SNMP proxy node object %u", m_node.getName(), proxyId);
         return false;
      }
      if (proxy->acquireProxyConnection(SNMP_PROXY, true) == nullptr)
      {
         ovlog_debug_tag(STATUS_POLL_DEBUG_TAG, 6, L"StatusPoll(%ls): cannot acquire proxy connection for SNMP", m_node.getName());
         m_evidence.add(proxyId, true);
         return false;
      }
      ovlog_debug_tag(STATUS_POLL_DEBUG_TAG, 6, L"StatusPoll(%ls): proxy connection for SNMP is valid", m_node.getName());
      m_retryBudget--;
      return true;
   }
   if ((result == SNMP_ERR_ENGINE_ID) && v3)
   {
      LockGuard guard(m_node.m_mutex);
      m_node.m_snmp.security.setAuthoritativeEngine(SNMP_Engine());
      m_node.m_snmp.contextEngineId.clear();
      m_retryBudget--;
      return true;
   }
   return false;
}

bool NodeStatusPoll::checkSnmp()
{
   m_poller->setStatus(L"check SNMP");
   m_node.sendPollerMsg(L"Checking SNMP agent connectivity\r\n");
   ovlog_debug_tag(STATUS_POLL_DEBUG_TAG, 6, L"StatusPoll(%ls): check SNMP", m_node.getName());
   uint32_t proxyId = 0;
   bool proxyFailed = false;
   std::unique_ptr<SNMP_Transport> transport =
       m_node.createSnmpTransport(0, SNMP_VERSION_DEFAULT, nullptr, nullptr, true, &proxyId, &proxyFailed);
   m_snmpReachable = false;
   if (transport == nullptr)
   {
      ovlog_debug_tag(STATUS_POLL_DEBUG_TAG, 6, L"StatusPoll(%ls): cannot create SNMP transport", m_node.getName());
      // A transport that cannot be made (no route to the address, no usable
      // proxy) fails the check as a request without answer does; only a
      // server that stops asks no more.
      if (shuttingDown())
         return false;
      return snmpFailed(proxyId, proxyFailed);
   }
   uint32_t result = sendSnmpTest(transport.get());
   if ((result == SNMP_ERR_SUCCESS) || (result == SNMP_ERR_NO_OBJECT))
   {
      methodAnswered(ACCESS_METHOD_SNMP);
      learnSnmpEngines(transport.get());
      m_snmpReachable = true;
      return false;
   }
   if (retrySnmp(result, transport.get()))
      return true;
   return snmpFailed(proxyId, false);
}

bool NodeStatusPoll::snmpFailed(uint32_t proxyId, bool proxyFailed)
{
   m_evidence.add(proxyId, proxyFailed);
   m_node.sendPollerMsg(POLL_MSG_ERROR L"SNMP agent unreachable\r\n");
   {
      LockGuard guard(m_node.m_mutex);
      ovlog_debug_tag(STATUS_POLL_DEBUG_TAG, 6, L"StatusPoll(%ls): SNMP agent unreachable (poll count %d of %d)", m_node.getName(),
                      m_node.m_pollState.accessPollCounts[ACCESS_METHOD_SNMP], m_requiredPolls);
   }
   return methodFailed(ACCESS_METHOD_SNMP);
}

bool NodeStatusPoll::checkSsh()
{
   m_node.sendPollerMsg(L"Checking SSH connectivity...\r\n");
   return checkSession(ACCESS_METHOD_SSH, L"SSH", L"SSH connection avaliable\r\n", m_node.checkSshConnection());
}

bool NodeStatusPoll::checkNetconf()
{
   m_node.sendPollerMsg(L"Checking NETCONF connectivity...\r\n");
   return checkSession(ACCESS_METHOD_NETCONF, L"NETCONF", L"NETCONF connection available\r\n", m_node.checkNetconfConnection());
}

// The checks of SSH and NETCONF differ only in their names and texts; the
// check itself ran before (connected).
bool NodeStatusPoll::checkSession(StatusPollAccessMethod method, const wchar_t *protocol, const wchar_t *availableMessage, bool connected)
{
   if (connected)
   {
      m_node.sendPollerMsg(availableMessage);
      ovlog_debug_tag(STATUS_POLL_DEBUG_TAG, 7, L"StatusPoll(%ls): %ls connected", m_node.getName(), protocol);
      methodAnswered(method);
      return false;
   }
   m_node.sendPollerMsg(L"Cannot connect to %ls\r\n", protocol);
   ovlog_debug_tag(STATUS_POLL_DEBUG_TAG, 6, L"StatusPoll(%ls): %ls unreachable", m_node.getName(), protocol);
   return methodFailed(method);
}

void NodeStatusPoll::resetProxyConnectionSlots()
{
   for (ProxyConnectionSlot &slot : m_node.m_proxyConnections)
   {
      std::lock_guard<std::timed_mutex> guard(slot.lock);
      slot.lastAttemptTime = 0;
      slot.failureCount = 0;
   }
}

bool NodeStatusPoll::checkAgent()
{
   ovlog_debug_tag(STATUS_POLL_DEBUG_TAG, 6, L"StatusPoll(%ls): checking agent", m_node.getName());
   m_poller->setStatus(L"check agent");
   m_node.sendPollerMsg(L"Checking Orvane agent connectivity\r\n");

   m_node.m_agentLink.lock.lock();
   uint32_t error = ERR_INTERNAL_ERROR;
   uint32_t socketError = 0;
   uint32_t proxyId = 0;
   if (m_node.connectToAgent(&error, &socketError, nullptr, true, &proxyId))
   {
      ovlog_debug_tag(STATUS_POLL_DEBUG_TAG, 7, L"StatusPoll(%ls): connected to agent", m_node.getName());
      bool wasUnreachable = (m_node.getState() & NSF_AGENT_UNREACHABLE) != 0;
      methodAnswered(ACCESS_METHOD_AGENT);
      if (wasUnreachable)
         resetProxyConnectionSlots();
      m_agentConnected = true;
   }
   else
   {
      m_evidence.add(proxyId, error == ERR_PROXY_AGENT_CONNECT_FAILED);
      {
         LockGuard guard(m_node.m_mutex);
         ovlog_debug_tag(STATUS_POLL_DEBUG_TAG, 6,
                         L"StatusPoll(%ls): agent unreachable, error=\"%u %ls\", socketError=\"%s\". Poll count %d of %d", m_node.getName(),
                         error, AgentErrorCodeToText(error), strerror(static_cast<int>(socketError)),
                         m_node.m_pollState.accessPollCounts[ACCESS_METHOD_AGENT], m_requiredPolls);
      }
      m_node.sendPollerMsg(POLL_MSG_ERROR L"Cannot connect to Orvane agent (%ls)\r\n", AgentErrorCodeToText(error));
      if (methodFailed(ACCESS_METHOD_AGENT))
      {
         m_node.m_agentLink.lock.unlock();
         return true;
      }
   }
   m_node.m_agentLink.lock.unlock();
   ovlog_debug_tag(STATUS_POLL_DEBUG_TAG, 7, L"StatusPoll(%ls): agent check finished", m_node.getName());

   std::shared_ptr<AgentConnectionEx> fileUpdateConnection = m_node.getFileUpdateConnection();
   if (fileUpdateConnection != nullptr)
   {
      ovlog_debug_tag(STATUS_POLL_DEBUG_TAG, 6, L"StatusPoll(%ls): sending keepalive command on file monitoring connection",
                      m_node.getName());
      fileUpdateConnection->nop();
   }
   return false;
}

bool NodeStatusPoll::checkEtherNetIP()
{
   ovlog_debug_tag(STATUS_POLL_DEBUG_TAG, 6, L"StatusPoll(%ls): checking EtherNet/IP", m_node.getName());
   m_poller->setStatus(L"check EtherNet/IP");
   m_node.sendPollerMsg(L"Checking EtherNet/IP connectivity\r\n");

   EIP_Status status;
   CIP_Identity *identity = nullptr;
   uint32_t proxyId = m_node.getEffectiveProxy(ProxyKind::ETHERNET_IP, ProxySelection::AVAILABLE);
   bool proxyFailed = false;
   if (proxyId != 0)
   {
      auto proxy = (proxyId == m_node.getId()) ? std::static_pointer_cast<Node>(m_node.self())
                                               : std::static_pointer_cast<Node>(FindObjectById(proxyId, OBJECT_NODE));
      std::shared_ptr<AgentConnectionEx> connection = (proxy != nullptr) ? proxy->acquireProxyConnection(ETHERNET_IP_PROXY) : nullptr;
      if (connection != nullptr)
      {
         InetAddress address = (proxyId == m_node.getId()) ? InetAddress::LOOPBACK : m_node.getEtherNetIPAddress();
         identity = EIP_ListIdentityViaProxy(connection.get(), address, m_node.getEtherNetIPPort(), &status);
      }
      else
      {
         status = EIP_Status::callFailure(EIP_CALL_CONNECT_FAILED);
         proxyFailed = true;
      }
   }
   else
   {
      identity = EIP_ListIdentity(m_node.getEtherNetIPAddress(), m_node.getEtherNetIPPort(), EIP_IDENTITY_TIMEOUT_MS, &status);
   }

   bool restart = false;
   if (identity != nullptr)
   {
      ovlog_debug_tag(STATUS_POLL_DEBUG_TAG, 7, L"StatusPoll(%ls): connected to device via EtherNet/IP", m_node.getName());
      methodAnswered(ACCESS_METHOD_ETHERNET_IP);
      LockGuard guard(m_node.m_mutex);
      m_node.m_industrial.cip.status = identity->status;
      m_node.m_industrial.cip.state = identity->state;
      MemFree(identity);
   }
   else
   {
      m_evidence.add(proxyId, proxyFailed);
      {
         LockGuard guard(m_node.m_mutex);
         ovlog_debug_tag(STATUS_POLL_DEBUG_TAG, 6, L"StatusPoll(%ls): EtherNet/IP unreachable (%ls), poll count %d of %d", m_node.getName(),
                         status.failureReason().cstr(), m_node.m_pollState.accessPollCounts[ACCESS_METHOD_ETHERNET_IP], m_requiredPolls);
      }
      m_node.sendPollerMsg(POLL_MSG_ERROR L"Cannot connect to device via EtherNet/IP (%ls)\r\n", status.failureReason().cstr());
      restart = methodFailed(ACCESS_METHOD_ETHERNET_IP);
   }
   ovlog_debug_tag(STATUS_POLL_DEBUG_TAG, 7, L"StatusPoll(%ls): EtherNet/IP check finished", m_node.getName());
   return restart;
}

bool NodeStatusPoll::checkModbus()
{
   ovlog_debug_tag(STATUS_POLL_DEBUG_TAG, 6, L"StatusPoll(%ls): checking Modbus TCP", m_node.getName());
   m_poller->setStatus(L"check Modbus TCP");
   m_node.sendPollerMsg(L"Checking Modbus TCP connectivity\r\n");

   uint32_t proxyId = 0;
   bool proxyFailed = false;
   std::unique_ptr<ModbusTransport> transport = m_node.createModbusTransport(m_node.getModbusUnitId(), &proxyId, &proxyFailed);
   ModbusOperationStatus status = (transport != nullptr) ? transport->checkConnection() : MODBUS_STATUS_COMM_FAILURE;
   transport.reset();

   bool restart = false;
   if (status == MODBUS_STATUS_SUCCESS)
   {
      ovlog_debug_tag(STATUS_POLL_DEBUG_TAG, 7, L"StatusPoll(%ls): connected to device via Modbus TCP", m_node.getName());
      methodAnswered(ACCESS_METHOD_MODBUS);
   }
   else
   {
      m_evidence.add(proxyId, proxyFailed);
      {
         LockGuard guard(m_node.m_mutex);
         ovlog_debug_tag(STATUS_POLL_DEBUG_TAG, 6, L"StatusPoll(%ls): Modbus TCP is unreachable (%ls), poll count %d of %d",
                         m_node.getName(), GetModbusStatusText(status), m_node.m_pollState.accessPollCounts[ACCESS_METHOD_MODBUS], m_requiredPolls);
      }
      m_node.sendPollerMsg(POLL_MSG_ERROR L"Cannot connect to device via Modbus TCP (%ls)\r\n", GetModbusStatusText(status));
      restart = methodFailed(ACCESS_METHOD_MODBUS);
   }
   ovlog_debug_tag(STATUS_POLL_DEBUG_TAG, 7, L"StatusPoll(%ls): Modbus TCP check finished", m_node.getName());
   return restart;
}
