// Metrics, lists and tables a client reads from a node on demand, each
// origin under the right that guards its data; the origins that need no
// device protocol are the target's.
#include "ovcore-objects-access-rights.h"
#include "ovcore-datacoll-item.h"
#include "ovcore-nodes-node.h"

#include <ovrcc.h>
#include <ovsnmp-codes.h>
#include <ovstrlist.h>

#include <cwchar>
#include <functional>

// The right an origin's metrics need; 0 for the origins the target serves.
static uint64_t MetricRight(int origin)
{
   switch (origin)
   {
   case DCI_ORIGIN_AGENT:
   case DCI_ORIGIN_SMCLP:
      return ACCESS_READ_AGENT;
   case DCI_ORIGIN_SNMP:
   case DCI_ORIGIN_DEVICE_DRIVER:
      return ACCESS_READ_SNMP;
   case DCI_ORIGIN_NETCONF:
      return ACCESS_READ_NETCONF;
   default:
      return 0;
   }
}

// The read runs only for a user who holds the right.
static uint32_t ReadForClient(const Node &node, uint32_t userId, uint64_t right, const std::function<DataCollectionError()> &read)
{
   if (!node.checkAccessRights(userId, right))
      return RCC_ACCESS_DENIED;
   return ClientResultCodeOf(read());
}

uint32_t Node::getMetricForClient(int origin, uint32_t userId, const wchar_t *name, wchar_t *buffer, size_t size)
{
   uint64_t right = MetricRight(origin);
   if (right == 0)
      return DataCollectionTarget::getMetricForClient(origin, userId, name, buffer, size);
   return ReadForClient(*this, userId, right,
                        [&]
                        {
                           switch (origin)
                           {
                           case DCI_ORIGIN_AGENT:
                              return getMetricFromAgent(name, buffer, size);
                           case DCI_ORIGIN_SNMP:
                              return getMetricFromSNMP(0, SNMP_VERSION_DEFAULT, name, buffer, size, 0, nullptr, nullptr);
                           case DCI_ORIGIN_SMCLP:
                              return getMetricFromSmclp(name, buffer, size);
                           case DCI_ORIGIN_DEVICE_DRIVER:
                              return getMetricFromDeviceDriver(name, buffer, size);
                           default:
                              return getMetricFromNetconf(name, buffer, size);
                           }
                        });
}

uint32_t Node::getListForClient(int origin, uint32_t userId, const wchar_t *name, StringList **list)
{
   if (origin != DCI_ORIGIN_AGENT)
      return DataCollectionTarget::getListForClient(origin, userId, name, list);
   *list = nullptr;
   return ReadForClient(*this, userId, ACCESS_READ_AGENT, [&] { return getListFromAgent(name, list); });
}

// The agent's session table also serves taking screenshots, so that right
// opens it too.
static uint64_t AgentTableRight(const Node &node, uint32_t userId, const wchar_t *name)
{
   if (!wcscasecmp(name, L"Agent.SessionAgents") && node.checkAccessRights(userId, ACCESS_SCREENSHOT))
      return ACCESS_SCREENSHOT;
   return ACCESS_READ_AGENT;
}

uint32_t Node::getTableForClient(int origin, uint32_t userId, const wchar_t *name, std::shared_ptr<Table> *table)
{
   if (origin != DCI_ORIGIN_AGENT)
      return DataCollectionTarget::getTableForClient(origin, userId, name, table);
   return ReadForClient(*this, userId, AgentTableRight(*this, userId, name), [&] { return getTableFromAgent(name, table); });
}
