// The spanning tree and 802.1x checks of the interface status poll, for
// physical ports of bridges and of devices with 802.1x port access control.
#include "ovcore-classes-interface.h"
#include "ovcore-comm-device-context.h"
#include "ovcore-nodes-node.h"
#include "ovcore-topology-link-layer.h"

#include <ovlog.h>
#include <ovsnmp-request.h>

// dot1dStpPortState of the bridge MIB
SNMP_ObjectId Interface::stpPortStateObject() const
{
   LockGuard guard(m_mutex);
   return SNMP_ObjectId{1, 3, 6, 1, 2, 1, 17, 2, 15, 1, 3, m_bridgePortNumber};
}

void Interface::stpStatusPoll(uint32_t, SNMP_Transport *snmpTransport, const Node &node)
{
   sendPollerMsg(L"      Checking port STP state...\r\n");
   SNMP_ObjectId oid = stpPortStateObject();
   int32_t value = 0;
   uint32_t rc = SnmpGetEx(snmpTransport, nullptr, oid.value(), oid.length(), &value, sizeof(value), 0);
   if (rc != SNMP_ERR_SUCCESS)
   {
      // A device that does not answer has not changed its port's state.
      ovlog_debug_tag(STATUS_POLL_TAG, 5, L"Interface::stpStatusPoll(%ls [%u]): cannot read port STP state on node %ls (SNMP error %u)",
                      name, id, node.getName(), rc);
      return;
   }

   int16_t newState = (value >= 1 && value <= 6) ? static_cast<int16_t>(value) : 0;
   int16_t oldState;
   {
      LockGuard guard(m_mutex);
      oldState = m_stpPortState;
      if (newState == oldState)
         return;
      m_stpPortState = newState;
      setModified(CHANGE_INTERFACE_DATA);
   }
   sendPollerMsg(L"      Port Spanning Tree state changed to %ls\r\n", STPPortStateToText(newState));
   ovlog_debug_tag(STATUS_POLL_TAG, 5, L"Interface::stpStatusPoll(%ls [%u]): Port STP state changed to %ls", name, id,
                   STPPortStateToText(newState));
   SharedObjectArray<NetObj> *parents = getParents(-1);
   for (int i = 0; i < parents->size(); i++)
      postStpStateEvent(parents->get(i)->getId(), oldState, newState);
   delete parents;
}

void Interface::paeStatusPoll(uint32_t, SNMP_Transport *snmpTransport, Node *node)
{
   sendPollerMsg(L"      Checking port 802.1x status...\r\n");
   int32_t pae = 0, backend = 0;
   NetworkDeviceDriver *driver = node->getDriver();
   if (driver != nullptr)
   {
      NodeDeviceContext context(std::static_pointer_cast<Node>(node->shared_from_this()), snmpTransport);
      driver->get8021xPortState(&context, node, nullptr, getIfIndex(), &pae, &backend);
   }

   int16_t oldPae, oldBackend;
   {
      LockGuard guard(m_mutex);
      oldPae = m_dot1xPaeAuthState;
      oldBackend = m_dot1xBackendAuthState;
   }
   // A state the driver could not read (a failed or timed-out request) stays
   // 0, which no port reports: the device has not changed it.
   int16_t newPae = (pae != 0) ? static_cast<int16_t>(pae) : oldPae;
   int16_t newBackend = (backend != 0) ? static_cast<int16_t>(backend) : oldBackend;
   SharedObjectArray<NetObj> *parents = getParents(-1);
   if (newPae != oldPae)
   {
      sendPollerMsg(L"      Port PAE state changed to %ls\r\n", PaeStateToText(newPae));
      ovlog_debug_tag(STATUS_POLL_TAG, 5, L"Interface::paeStatusPoll(%ls [%u]): Port PAE state changed to %ls", node->getName(),
                      node->getId(), PaeStateToText(newPae));
      for (int i = 0; i < parents->size(); i++)
         postPaeStateEvents(parents->get(i)->getId(), oldPae, newPae);
   }
   if (newBackend != oldBackend)
   {
      sendPollerMsg(L"      Port backend state changed to %ls\r\n", BackendStateToText(newBackend));
      ovlog_debug_tag(STATUS_POLL_TAG, 5, L"Interface::paeStatusPoll(%ls [%u]): Port backend state changed to %ls", node->getName(),
                      node->getId(), BackendStateToText(newBackend));
      for (int i = 0; i < parents->size(); i++)
         postBackendStateEvents(parents->get(i)->getId(), oldBackend, newBackend);
   }
   delete parents;
   if (newPae != oldPae || newBackend != oldBackend)
   {
      LockGuard guard(m_mutex);
      m_dot1xPaeAuthState = newPae;
      m_dot1xBackendAuthState = newBackend;
      setModified(CHANGE_INTERFACE_DATA);
   }
}
