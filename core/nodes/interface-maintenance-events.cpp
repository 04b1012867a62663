// What an interface announces when its target leaves maintenance: the
// changes its status poll saw meanwhile, counted against the polls its node
// requires for a change of status.
#include "ovcore-classes-interface.h"
#include "ovcore-kernel-settings.h"
#include "ovcore-nodes-node.h"

// Announces, with the target as source, what the status poll would have
// announced while the target was in maintenance.
void Interface::generateEventsAfterMaintenace(uint32_t targetId)
{
   LockGuard guard(m_mutex);
   auto saved = m_statesBeforeMaintenance.find(targetId);
   if (saved == m_statesBeforeMaintenance.end())
      return;
   std::shared_ptr<Node> node = getParentNode();
   if (node != nullptr)
      replayMaintenanceChanges(targetId, saved->second, *node);
   m_statesBeforeMaintenance.erase(saved);
   setModified(CHANGE_INTERFACE_DATA);
}

void Interface::replayMaintenanceChanges(uint32_t targetId, const InterfaceState &saved, const Node &node)
{
   int expected = static_cast<int>((m_flags & IF_EXPECTED_STATE_MASK) >> IF_EXPECTED_STATE_SHIFT);
   bool statesMoved = (m_lastKnownOperState == 0) || (m_lastKnownOperState != saved.lastKnownOperState) || (m_lastKnownAdminState == 0) ||
                      (m_lastKnownAdminState != saved.lastKnownAdminState);
   if (saved.status != m_status && m_statusPollCount >= requiredPolls(node) && expected != IF_EXPECTED_STATE_IGNORE && statesMoved)
      postStatusEvent(targetId, expected, m_status, (m_lastKnownOperState == IF_OPER_STATE_UP) ? m_speed : m_lastKnownSpeed, nullptr);
   if (saved.dot1xPaeState != m_dot1xPaeAuthState)
      postPaeStateEvents(targetId, static_cast<int16_t>(saved.dot1xPaeState), m_dot1xPaeAuthState);
   if (saved.dot1xBackendState != m_dot1xBackendAuthState)
      postBackendStateEvents(targetId, static_cast<int16_t>(saved.dot1xBackendState), m_dot1xBackendAuthState);
   if (saved.stpPortState != m_stpPortState)
      postStpStateEvent(targetId, saved.stpPortState, m_stpPortState);
}

int Interface::requiredPolls(const Node &node) const
{
   int32_t own;
   {
      LockGuard guard(m_mutex);
      own = m_requiredPollCount;
   }
   if (own > 0)
      return own;
   int32_t nodeCount = node.getRequiredPollCount();
   return (nodeCount != 0) ? nodeCount : g_pollCountForStatusChange;
}
