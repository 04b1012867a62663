// What the interfaces' status poll reads of the node: an interface's
// states from the agent or over SNMP, and how many polls a change needs.
#include "ovcore-classes-interface.h"
#include "ovcore-comm-device-context.h"
#include "ovcore-datacoll-collector.h"
#include "ovcore-nodes-node.h"

#include <ovsnmp-transport.h>
#include <ovsrvndd.h>

#include <cwchar>

// One "Net.Interface.*" metric of the interface as a decimal number; false
// when the read fails or the text is no such number.
static bool ReadInterfaceMetric(Node *node, const wchar_t *metric, uint32_t ifIndex, uint64_t *value)
{
   wchar_t name[64];
   swprintf(name, 64, metric, ifIndex);
   wchar_t text[32];
   if (node->getMetricFromAgent(name, text, 32) != DCE_SUCCESS)
      return false;
   wchar_t *end;
   *value = wcstoull(text, &end, 10);
   return (end != text) && (*end == 0);
}

// The interface's states from the agent's "Net.Interface.*" metrics, or
// from SNMP through the node's driver over the given transport; states
// that cannot be read stay 0, the speed stays as it was.
void Node::getInterfaceStateFromAgent(uint32_t ifIndex, InterfaceAdminState *adminState, InterfaceOperState *operState, uint64_t *speed)
{
   uint64_t value;
   if (!ReadInterfaceMetric(this, L"Net.Interface.AdminStatus(%u)", ifIndex, &value) || (value > IF_ADMIN_STATE_TESTING))
   {
      *adminState = IF_ADMIN_STATE_UNKNOWN;
      *operState = IF_OPER_STATE_UNKNOWN;
      return;
   }
   *adminState = static_cast<InterfaceAdminState>(value);
   if (*adminState == IF_ADMIN_STATE_TESTING)
   {
      *operState = IF_OPER_STATE_UNKNOWN;
   }
   else if (*adminState != IF_ADMIN_STATE_UP)
   {
      *operState = IF_OPER_STATE_DOWN;
   }
   else if (!ReadInterfaceMetric(this, L"Net.Interface.Link(%u)", ifIndex, &value))
   {
      *operState = IF_OPER_STATE_UNKNOWN;
   }
   else if (value == 0)
   {
      *operState = IF_OPER_STATE_DOWN;
   }
   else
   {
      *operState = IF_OPER_STATE_UP;
      if (ReadInterfaceMetric(this, L"Net.Interface.Speed(%u)", ifIndex, &value))
         *speed = value;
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

// Objects a read-ahead request carries: answers of this many fit one
// datagram of the usual 1500-byte path.
static const size_t INTERFACE_READ_AHEAD_OBJECTS = 32;

// Reads ahead over the transport what the status polls of the children
// that are interfaces will ask the agent (SNMP_Transport::readAhead), so
// that they cost a few requests instead of several an interface.
void Node::readInterfaceStatesAhead(SNMP_Transport *transport, const std::vector<std::shared_ptr<NetObj>> &children, bool agentAvailable)
{
   NetworkDeviceDriver *driver = getDriver();
   std::vector<SNMP_ObjectId> objects;
   for (const std::shared_ptr<NetObj> &child : children)
      if (child->getObjectClass() == OBJECT_INTERFACE)
         static_cast<const Interface &>(*child).addReadAheadObjects(this, driver, transport, agentAvailable, &objects);
   if (!objects.empty())
      transport->readAhead(objects, INTERFACE_READ_AHEAD_OBJECTS);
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
