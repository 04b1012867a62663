// What the interfaces' status poll reads of the node: an interface's
// states from the agent or over SNMP, and how many polls a change needs.
#include "ovcore-classes-interface.h"
#include "ovcore-comm-device-context.h"
#include "ovcore-datacoll-collector.h"
#include "ovcore-nodes-node.h"

#include <ovsrvndd.h>

#include <cwchar>

static int32_t AdminStateFromAgent(int32_t value)
{
   return (value >= IF_ADMIN_STATE_UNKNOWN && value <= IF_ADMIN_STATE_TESTING) ? value : IF_ADMIN_STATE_UNKNOWN;
}

void Node::getInterfaceStateFromAgent(uint32_t ifIndex, InterfaceAdminState *adminState, InterfaceOperState *operState, uint64_t *speed)
{
   wchar_t metric[64];
   swprintf(metric, 64, L"Net.Interface.AdminStatus(%u)", ifIndex);
   *adminState = static_cast<InterfaceAdminState>(AdminStateFromAgent(getMetricFromAgentAsInt32(metric, IF_ADMIN_STATE_UNKNOWN)));

   swprintf(metric, 64, L"Net.Interface.Link(%u)", ifIndex);
   int32_t link = getMetricFromAgentAsInt32(metric, -1);
   if (link == 1)
   {
      *operState = IF_OPER_STATE_UP;
      swprintf(metric, 64, L"Net.Interface.Speed(%u)", ifIndex);
      wchar_t text[DCI_VALUE_BUFFER_SIZE];
      if (getMetricFromAgent(metric, text, DCI_VALUE_BUFFER_SIZE) == DCE_SUCCESS)
      {
         wchar_t *end;
         uint64_t value = wcstoull(text, &end, 10);
         if (end != text && *end == 0)
            *speed = value;
      }
   }
   else if (*adminState == IF_ADMIN_STATE_DOWN || link == 0)
   {
      *operState = IF_OPER_STATE_DOWN;
   }
   else
   {
      *operState = IF_OPER_STATE_UNKNOWN;
   }
}

void Node::getInterfaceStateFromSNMP(SNMP_Transport *transport, const Interface &iface, InterfaceAdminState *adminState,
                                     InterfaceOperState *operState, uint64_t *speed)
{
   *adminState = IF_ADMIN_STATE_UNKNOWN;
   *operState = IF_OPER_STATE_UNKNOWN;
   NetworkDeviceDriver *driver = getDriver();
   if (driver == nullptr)
      return;
   NodeDeviceContext context(std::static_pointer_cast<Node>(self()), transport);
   std::vector<uint32_t> suffix = iface.getIfTableSuffix();
   driver->getInterfaceState(&context, this, nullptr, iface.getIfIndex(), iface.getIfName().cstr(), iface.getIfType(),
                             static_cast<int>(suffix.size()), suffix.data(), adminState, operState, speed);
}

int32_t Node::getRequiredPollCount() const
{
   LockGuard guard(m_mutex);
   return m_requiredPollCount;
}

void Node::setRequiredPollCount(int32_t count)
{
   LockGuard guard(m_mutex);
   m_requiredPollCount = count;
}
