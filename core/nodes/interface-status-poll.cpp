// The interface's part of its node's status poll: where the states come
// from, the status they give, and the counting that keeps one odd poll from
// changing the status.
#include "ovcore-classes-interface.h"
#include "ovcore-events.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-status.h"
#include "ovcore-kernel-settings.h"

#include <ovlog.h>
#include <ovsrvflags.h>

void Interface::statusPoll(ClientSession *session, uint32_t rqId, ObjectQueue<Event> *eventQueue, Cluster *cluster,
                           SNMP_Transport *snmpTransport, uint32_t nodeIcmpProxy, bool agentAvailable)
{
   if (IsServerFlagSet(AF_SHUTDOWN))
      return;
   m_pollRequestor = session;
   m_pollRequestId = rqId;

   std::shared_ptr<Node> node = getParentNode();
   if (node == nullptr)
   {
      setCompoundStatus(STATUS_UNKNOWN);
      m_pollRequestor = nullptr;
      return;
   }

   int statusAtStart = getStatus();
   sendPollerMsg(L"   Starting status poll on interface %ls\r\n", name);
   sendPollerMsg(L"      Current interface status is %ls\r\n", GetStatusAsText(statusAtStart, true));

   InterfaceAdminState adminState = IF_ADMIN_STATE_UNKNOWN;
   InterfaceOperState operState = IF_OPER_STATE_UNKNOWN;
   uint64_t newSpeed = getSpeed();
   readStates(node.get(), cluster, snmpTransport, nodeIcmpProxy, agentAvailable, &adminState, &operState, &newSpeed);

   int newStatus = statusFromStates(adminState, operState);
   if (stpCheckDue(*node, snmpTransport))
   {
      ovlog_debug_tag(STATUS_POLL_TAG, 5, L"StatusPoll(%ls [%u]): Checking Spanning Tree state for interface %ls", node->getName(),
                      node->getId(), name);
      stpStatusPoll(rqId, snmpTransport, *node);
   }
   if (paeCheckDue(*node, snmpTransport))
   {
      ovlog_debug_tag(STATUS_POLL_TAG, 5, L"StatusPoll(%ls [%u]): Checking 802.1x state for interface %ls", node->getName(), node->getId(),
                      name);
      paeStatusPoll(rqId, snmpTransport, node.get());
      LockGuard guard(m_mutex);
      if (m_dot1xPaeAuthState == DOT1X_PAE_FORCE_UNAUTH && newStatus < STATUS_CRITICAL)
         newStatus = STATUS_MAJOR;
   }
   if (newStatus == STATUS_CRITICAL && (node->getState() & DCSF_NETWORK_PATH_PROBLEM))
   {
      ovlog_debug_tag(STATUS_POLL_TAG, 6, L"StatusPoll(%ls [%u]): Status for interface %ls reset to UNKNOWN", node->getName(),
                      node->getId(), name);
      newStatus = STATUS_UNKNOWN;
   }

   int required = requiredPolls(*node);
   bool eventsDue;
   int shownStatus;
   int expectedState;
   uint64_t eventSpeed;
   {
      LockGuard guard(m_mutex);
      countStatusPolls(newStatus, operState);
      sendPollerMsg(L"      Interface is %ls for %d poll%ls (%d poll%ls required for status change)\r\n", GetStatusAsText(newStatus, true),
                    m_statusPollCount, (m_statusPollCount == 1) ? L"" : L"s", required, (required == 1) ? L"" : L"s");
      ovlog_debug_tag(STATUS_POLL_TAG, 7, L"Interface::StatusPoll(%d,%ls): newStatus=%d oldStatus=%d pollCount=%d requiredPolls=%d", id,
                      name, newStatus, m_status, m_statusPollCount, required);
      if (operState != m_confirmedOperState && m_operStatePollCount >= required)
      {
         ovlog_debug_tag(STATUS_POLL_TAG, 6, L"Interface::StatusPoll(%ls [%u]): confirmedOperState=%d pollCount=%d requiredPolls=%d", name,
                         id, operState, m_operStatePollCount, required);
         m_confirmedOperState = static_cast<int16_t>(operState);
      }
      eventSpeed = (operState == IF_OPER_STATE_UP) ? newSpeed : m_lastKnownSpeed;
      expectedState = static_cast<int>((m_flags & IF_EXPECTED_STATE_MASK) >> IF_EXPECTED_STATE_SHIFT);
      eventsDue = acceptStatus(newStatus, required, adminState, operState, &shownStatus);
   }
   setCompoundStatus(shownStatus);
   if (eventsDue)
   {
      SharedObjectArray<NetObj> *parents = getParents(-1);
      for (int i = 0; i < parents->size(); i++)
         postStatusEvent(parents->get(i)->getId(), expectedState, shownStatus, eventSpeed, eventQueue);
      delete parents;
   }

   uint64_t oldSpeed;
   storeStates(getStatus() != statusAtStart, adminState, operState, newSpeed, &oldSpeed);
   if (oldSpeed != newSpeed)
      postSpeedEvents(oldSpeed, newSpeed);

   if (getStatus() != statusAtStart)
   {
      SharedObjectArray<NetObj> *parents = getParents(-1);
      for (int i = 0; i < parents->size(); i++)
         if (parents->get(i)->getObjectClass() != OBJECT_NODE)
            parents->get(i)->calculateCompoundStatus(false);
      delete parents;
   }

   sendPollerMsg(L"      Interface status after poll is %ls\r\n", GetStatusAsText(getStatus(), true));
   sendPollerMsg(L"   Finished status poll on interface %ls\r\n", name);
   // The session may end once its poll has; nothing may reach it later.
   m_pollRequestor = nullptr;
}

bool Interface::agentStatesDue(const Node &node, bool agentAvailable) const
{
   return !(getFlags() & IF_DISABLE_AGENT_STATUS_POLL) && (node.getCapabilities() & NC_IS_NATIVE_AGENT) &&
          !(node.getFlags() & NF_DISABLE_AGENT) && agentAvailable && !(node.getState() & NSF_AGENT_UNREACHABLE);
}

bool Interface::snmpStatesDue(const Node &node, SNMP_Transport *snmpTransport) const
{
   return !(getFlags() & IF_DISABLE_SNMP_STATUS_POLL) && (node.getCapabilities() & NC_IS_SNMP) && !(node.getFlags() & NF_DISABLE_SNMP) &&
          snmpTransport != nullptr && !(node.getState() & NSF_SNMP_UNREACHABLE);
}

bool Interface::stpCheckDue(const Node &node, SNMP_Transport *snmpTransport) const
{
   return (node.getCapabilities() & NC_IS_BRIDGE) && snmpTransport != nullptr && isPhysicalPort();
}

bool Interface::paeCheckDue(const Node &node, SNMP_Transport *snmpTransport) const
{
   return (node.getCapabilities() & NC_IS_8021X) && snmpTransport != nullptr && isPhysicalPort() &&
          IsServerFlagSet(AF_ENABLE_8021X_STATUS_POLL) && !(node.getFlags() & NF_DISABLE_8021X_STATUS_POLL);
}

void Interface::readStates(Node *node, Cluster *cluster, SNMP_Transport *snmpTransport, uint32_t nodeIcmpProxy, bool agentAvailable,
                           InterfaceAdminState *adminState, InterfaceOperState *operState, uint64_t *speed)
{
   if (agentStatesDue(*node, agentAvailable) && readStatesFromAgent(node, adminState, operState, speed))
      return;
   if (snmpStatesDue(*node, snmpTransport) && readStatesFromSnmp(node, snmpTransport, adminState, operState, speed))
      return;
   if (!(getFlags() & IF_DISABLE_ICMP_STATUS_POLL))
      readStatesByIcmp(node, cluster, nodeIcmpProxy, adminState, operState);
}

bool Interface::readStatesFromAgent(Node *node, InterfaceAdminState *adminState, InterfaceOperState *operState, uint64_t *speed)
{
   sendPollerMsg(L"      Retrieving interface status from Orvane agent\r\n");
   node->getInterfaceStateFromAgent(getIfIndex(), adminState, operState, speed);
   ovlog_debug_tag(STATUS_POLL_TAG, 7, L"Interface::StatusPoll(%d,%ls): new state from Orvane agent: adminState=%d operState=%d speed=%llu",
                   id, name, *adminState, *operState, static_cast<unsigned long long>(*speed));
   if (*adminState != IF_ADMIN_STATE_UNKNOWN && *operState != IF_OPER_STATE_UNKNOWN)
   {
      sendPollerMsg(L"\x7Fi      Interface status retrieved from Orvane agent\r\n");
      return true;
   }
   sendPollerMsg(L"\x7Fw      Unable to retrieve interface status from Orvane agent\r\n");
   return false;
}

bool Interface::readStatesFromSnmp(Node *node, SNMP_Transport *snmpTransport, InterfaceAdminState *adminState,
                                   InterfaceOperState *operState, uint64_t *speed)
{
   sendPollerMsg(L"      Retrieving interface status from SNMP agent\r\n");
   node->getInterfaceStateFromSNMP(snmpTransport, *this, adminState, operState, speed);
   ovlog_debug_tag(STATUS_POLL_TAG, 7, L"Interface::StatusPoll(%d,%ls): new state from SNMP: adminState=%d operState=%d speed=%llu", id,
                   name, *adminState, *operState, static_cast<unsigned long long>(*speed));
   if (*adminState != IF_ADMIN_STATE_UNKNOWN && *operState != IF_OPER_STATE_UNKNOWN)
   {
      sendPollerMsg(L"\x7Fi      Interface status retrieved from SNMP agent\r\n");
      return true;
   }
   sendPollerMsg(L"\x7Fw      Unable to retrieve interface status from SNMP agent\r\n");
   return false;
}

void Interface::readStatesByIcmp(Node *node, Cluster *cluster, uint32_t nodeIcmpProxy, InterfaceAdminState *adminState,
                                 InterfaceOperState *operState)
{
   bool loopback = (getFlags() & IF_LOOPBACK) != 0;
   if (loopback || (node->getFlags() & NF_DISABLE_ICMP) || !getPrimaryIpAddress().isValid())
   {
      sendPollerMsg(L"\x7Fw      Interface status cannot be determined\r\n");
      ovlog_debug_tag(STATUS_POLL_TAG, 7, L"Interface::StatusPoll(%d,%ls): cannot use ping for status check", id, name);
      return;
   }
   icmpStatusPoll(0, nodeIcmpProxy, cluster, adminState, operState);
}

// The status table: admin state first, then the operational state against
// the expected state.
int Interface::statusFromStates(InterfaceAdminState adminState, InterfaceOperState operState)
{
   int expected = getExpectedState();
   if (adminState == IF_ADMIN_STATE_DOWN)
   {
      if (expected == IF_EXPECTED_STATE_AUTO)
         changeAutoExpectedState(IF_EXPECTED_STATE_DOWN);
      return STATUS_DISABLED;
   }
   if (adminState == IF_ADMIN_STATE_TESTING)
      return STATUS_TESTING;
   if (adminState != IF_ADMIN_STATE_UNKNOWN && adminState != IF_ADMIN_STATE_UP)
      return STATUS_UNKNOWN;

   switch (operState)
   {
   case IF_OPER_STATE_UP:
      if (expected == IF_EXPECTED_STATE_AUTO)
      {
         changeAutoExpectedState(IF_EXPECTED_STATE_UP);
         return STATUS_NORMAL;
      }
      return (expected == IF_EXPECTED_STATE_DOWN) ? STATUS_CRITICAL : STATUS_NORMAL;
   case IF_OPER_STATE_DOWN:
      if (expected == IF_EXPECTED_STATE_AUTO)
      {
         changeAutoExpectedState(IF_EXPECTED_STATE_DOWN);
         return STATUS_NORMAL;
      }
      return (expected == IF_EXPECTED_STATE_UP) ? STATUS_CRITICAL : STATUS_NORMAL;
   case IF_OPER_STATE_TESTING:
      return STATUS_TESTING;
   case IF_OPER_STATE_DORMANT:
      return (expected == IF_EXPECTED_STATE_UP) ? STATUS_MINOR : STATUS_NORMAL;
   case IF_OPER_STATE_NOT_PRESENT:
      return STATUS_DISABLED;
   default:
      return STATUS_UNKNOWN;
   }
}

void Interface::changeAutoExpectedState(int state)
{
   ovlog_debug_tag(STATUS_POLL_TAG, 5, L"Interface::StatusPoll(%d,%ls): auto expected state changed to %ls", id, name,
                   (state == IF_EXPECTED_STATE_UP) ? L"UP" : L"DOWN");
   LockGuard guard(m_mutex);
   setExpectedStateInternal(state);
}

// Two non-normal statuses in a row count on together, so that a port going
// from major to critical is not held back again.
void Interface::countStatusPolls(int newStatus, InterfaceOperState operState)
{
   if (newStatus == m_pendingStatus)
   {
      m_statusPollCount++;
   }
   else
   {
      bool restart = (newStatus == STATUS_NORMAL) || (m_pendingStatus <= STATUS_NORMAL);
      m_pendingStatus = newStatus;
      m_statusPollCount = restart ? 1 : m_statusPollCount + 1;
   }

   if (operState == m_pendingOperState)
   {
      m_operStatePollCount++;
   }
   else
   {
      bool restart = (operState == IF_OPER_STATE_UP) || (m_pendingOperState == IF_OPER_STATE_UP);
      m_pendingOperState = static_cast<int16_t>(operState);
      m_operStatePollCount = restart ? 1 : m_operStatePollCount + 1;
   }
}

// A new status is taken once the required polls agree; the expected state
// IGNORE shows one at once and announces nothing. Events are due only when
// the states differ from those of the last announced change, so a status
// recomputed after a restart stays quiet.
bool Interface::acceptStatus(int newStatus, int required, InterfaceAdminState adminState, InterfaceOperState operState, int *shownStatus)
{
   *shownStatus = m_status;
   int expected = static_cast<int>((m_flags & IF_EXPECTED_STATE_MASK) >> IF_EXPECTED_STATE_SHIFT);
   if (expected == IF_EXPECTED_STATE_IGNORE)
   {
      *shownStatus = (newStatus <= STATUS_CRITICAL) ? STATUS_NORMAL : newStatus;
      if (*shownStatus != m_status)
         m_pendingStatus = -1;
      return false;
   }
   if (newStatus == m_status || m_statusPollCount < required)
      return false;

   ovlog_debug_tag(STATUS_POLL_TAG, 7, L"Interface::StatusPoll(%d,%ls): status changed from %d to %d", id, name, m_status, newStatus);
   *shownStatus = newStatus;
   m_pendingStatus = -1;
   sendPollerMsg(L"      Interface status changed to %ls\r\n", GetStatusAsText(newStatus, true));
   bool eventsDue = (m_lastKnownOperState == 0) || (m_lastKnownOperState != operState) || (m_lastKnownAdminState == 0) ||
                    (m_lastKnownAdminState != adminState);
   if (operState != IF_OPER_STATE_UNKNOWN)
      m_lastKnownOperState = static_cast<int16_t>(operState);
   if (adminState != IF_ADMIN_STATE_UNKNOWN)
      m_lastKnownAdminState = static_cast<int16_t>(adminState);
   return eventsDue;
}

void Interface::storeStates(bool statusChanged, InterfaceAdminState adminState, InterfaceOperState operState, uint64_t newSpeed,
                            uint64_t *oldSpeed)
{
   LockGuard guard(m_mutex);
   if (statusChanged || adminState != m_adminState || operState != m_operState)
   {
      m_adminState = static_cast<int16_t>(adminState);
      m_operState = static_cast<int16_t>(operState);
      setModified(CHANGE_INTERFACE_DATA);
   }
   *oldSpeed = m_speed;
   if (newSpeed != m_speed)
   {
      m_speed = newSpeed;
      setModified(CHANGE_INTERFACE_DATA);
   }
   if (operState == IF_OPER_STATE_UP && newSpeed != 0 && newSpeed != m_lastKnownSpeed)
   {
      m_lastKnownSpeed = newSpeed;
      setModified(CHANGE_INTERFACE_DATA);
   }
}
