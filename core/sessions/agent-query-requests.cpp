// What a device can deliver, read on demand before data collection is set
// up: one metric, list or table of a target, the catalogue of metrics and
// lists its agent supports, and the walk of an SNMP subtree of a node.
#include "dc-request-object.h"
#include "snmp-walk-task.h"

#include "ovcore-nodes-metric-catalogue.h"
#include "ovcore-datacoll-target.h"
#include "ovcore-nodes-node.h"
#include "ovcore-nodes-snmp-agent.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-classes.h"
#include "ovcore-sessions.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>
#include <ovstrlist.h>
#include <ovtable.h>
#include <ovthreadpool.h>

#include <functional>
#include <memory>
#include <string>

namespace
{
// Metric, list and table names are read into buffers of this size.
constexpr size_t QUERY_NAME_SIZE = 256;
// A metric value is read into a buffer of this size.
constexpr size_t METRIC_VALUE_SIZE = 256;

// A query of a target by origin and name (the target decides the access):
// read answers the code and, on success, adds the result to the reply.
void RunTargetQuery(ClientSession &session, const OVCPMessage &request,
                    const std::function<uint32_t(DataCollectionTarget &, int, const wchar_t *, OVCPMessage *)> &read)
{
   std::shared_ptr<NetObj> object;
   uint32_t rcc = FindRequestObject(request, session.getUserId(), 0, IsDataCollectionTarget, &object);
   if (rcc != RCC_SUCCESS)
   {
      session.sendResult(request.getId(), rcc);
      return;
   }
   wchar_t name[QUERY_NAME_SIZE];
   request.getFieldAsString(VID_NAME, name, QUERY_NAME_SIZE);
   OVCPMessage reply(CMD_REQUEST_COMPLETED, request.getId());
   reply.setField(VID_RCC, read(static_cast<DataCollectionTarget &>(*object), request.getFieldAsUInt16(VID_DCI_SOURCE_TYPE), name, &reply));
   session.sendMessage(reply);
}

bool IsNode(const NetObj &object)
{
   return object.getObjectClass() == OBJECT_NODE;
}

// The catalogue of the object's metric source: writeNode for one node,
// writeUnion for the union over all nodes.
template <typename NodeWriter, typename UnionWriter>
void SendCatalogue(ClientSession &session, const OVCPMessage &request, NodeWriter writeNode, UnionWriter writeUnion)
{
   std::shared_ptr<NetObj> object;
   uint32_t rcc = FindRequestObject(request, session.getUserId(), OBJECT_ACCESS_READ, [](const NetObj &) { return true; }, &object);
   if (rcc != RCC_SUCCESS)
   {
      session.sendResult(request.getId(), rcc);
      return;
   }
   OVCPMessage reply(CMD_REQUEST_COMPLETED, request.getId());
   std::shared_ptr<Node> node;
   switch (GetMetricSourceNode(*object, &node))
   {
      case METRIC_SOURCE_NODE:
         if (node != nullptr)
            writeNode(*node, &reply);
         break;
      case METRIC_SOURCE_ALL_NODES:
         writeUnion(&reply);
         break;
      default:
         session.sendResult(request.getId(), RCC_INCOMPATIBLE_OPERATION);
         return;
   }
   reply.setField(VID_RCC, RCC_SUCCESS);
   session.sendMessage(reply);
}
} // namespace

void ClientSession::queryMetric(const OVCPMessage &request)
{
   RunTargetQuery(*this, request,
                  [this](DataCollectionTarget &target, int origin, const wchar_t *name, OVCPMessage *reply)
                  {
                     wchar_t value[METRIC_VALUE_SIZE];
                     uint32_t rcc = target.getMetricForClient(origin, getUserId(), name, value, METRIC_VALUE_SIZE);
                     if (rcc == RCC_SUCCESS)
                        reply->setField(VID_VALUE, value);
                     return rcc;
                  });
}

void ClientSession::queryList(const OVCPMessage &request)
{
   RunTargetQuery(*this, request,
                  [this](DataCollectionTarget &target, int origin, const wchar_t *name, OVCPMessage *reply)
                  {
                     StringList *list = nullptr;
                     uint32_t rcc = target.getListForClient(origin, getUserId(), name, &list);
                     std::unique_ptr<StringList> values(list);
                     if ((rcc != RCC_SUCCESS) || (values == nullptr))
                        return rcc;
                     for (int i = 0; i < values->size(); i++)
                        reply->setField(VID_LIST_BASE + i, values->get(i));
                     reply->setField(VID_NUM_LIST_VALUES, static_cast<uint32_t>(values->size()));
                     return rcc;
                  });
}

void ClientSession::queryTable(const OVCPMessage &request)
{
   RunTargetQuery(*this, request,
                  [this](DataCollectionTarget &target, int origin, const wchar_t *name, OVCPMessage *reply)
                  {
                     std::shared_ptr<Table> table;
                     uint32_t rcc = target.getTableForClient(origin, getUserId(), name, &table);
                     if ((rcc == RCC_SUCCESS) && (table != nullptr))
                        table->fillMessage(reply, 0, -1);
                     return rcc;
                  });
}

void ClientSession::getParametersList(const OVCPMessage &request)
{
   int origin = request.isFieldExist(VID_DCI_SOURCE_TYPE) ? request.getFieldAsUInt16(VID_DCI_SOURCE_TYPE) : 1;
   uint16_t flags = request.getFieldAsUInt16(VID_FLAGS) & 0xFF;
   SendCatalogue(
       *this, request, [&](Node &node, OVCPMessage *reply) { node.writeParamListToMessage(reply, origin, flags); },
       [&](OVCPMessage *reply) { FillAgentParameterAndTableList(reply, origin, flags); });
}

void ClientSession::getListsList(const OVCPMessage &request)
{
   SendCatalogue(
       *this, request, [](Node &node, OVCPMessage *reply) { node.writeListListToMessage(reply); },
       [](OVCPMessage *reply) { FillAgentListList(reply); });
}

void ClientSession::startSnmpWalk(const OVCPMessage &request)
{
   std::shared_ptr<NetObj> object;
   uint32_t rcc = FindRequestObject(request, getUserId(), 0, IsNode, &object);
   if ((rcc == RCC_SUCCESS) && !object->checkAccessRights(getUserId(), OBJECT_ACCESS_READ_SNMP))
      rcc = RCC_ACCESS_DENIED;
   auto node = std::static_pointer_cast<Node>(object);
   wchar_t agentName[QUERY_NAME_SIZE] = L"";
   request.getFieldAsString(VID_SNMP_CONTEXT, agentName, QUERY_NAME_SIZE);
   if ((rcc == RCC_SUCCESS) && (agentName[0] != 0))
   {
      std::unique_ptr<AdditionalSnmpAgent> agent(node->getAdditionalSnmpAgent(agentName));
      if (agent == nullptr)
         rcc = RCC_INVALID_ARGUMENT;
   }
   sendResult(request.getId(), rcc);
   if (rcc != RCC_SUCCESS)
      return;

   wchar_t rootOid[QUERY_NAME_SIZE];
   request.getFieldAsString(VID_SNMP_OID, rootOid, QUERY_NAME_SIZE);
   incPendingRequests();
   ThreadPoolExecuteTask(g_clientThreadPool, [this, requestId = request.getId(), node, root = std::wstring(rootOid), agent = std::wstring(agentName)]
                         { SnmpWalkTask(this, requestId, node, root, agent); });
}
