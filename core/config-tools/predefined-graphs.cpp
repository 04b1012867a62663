// The predefined graphs, held in memory: who may read or change one, the
// lists clients read and the saves with their name rule.
#include "ovcore-config-tools-graphs.h"
#include "ovcore-kernel-ids.h"
#include "ovcore-security-users.h"

#include "message-text.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovlog.h>
#include <ovrcc.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace
{
const uint32_t GRAPH_STRIDE = 10;
const uint32_t ACL_REQUEST_BASE = VID_LIST_BASE_2;
const size_t MAX_NAME_LENGTH = 255;

struct GraphAccess
{
   uint32_t userId;
   uint32_t rights;
};

struct Graph
{
   uint32_t id = 0;
   uint32_t ownerId = 0;
   uint32_t flags = 0;
   std::wstring name;
   std::wstring config;
   std::wstring filters;
   std::vector<GraphAccess> acl;
};

std::mutex s_graphsLock;
std::map<uint32_t, Graph> s_graphs;

bool EntryGrants(const GraphAccess &entry, uint32_t userId, uint32_t requiredAccess)
{
   bool forUser = (entry.userId == userId) || (((entry.userId & GROUP_FLAG) != 0) && CheckUserMembership(userId, entry.userId));
   return forUser && ((requiredAccess & ~entry.rights) == 0);
}

// Under the lock.
bool MayAccess(const Graph &graph, uint32_t userId, uint32_t requiredAccess)
{
   if ((userId == 0) || (graph.ownerId == userId))
      return true;
   for (const GraphAccess &entry : graph.acl)
      if (EntryGrants(entry, userId, requiredAccess))
         return true;
   return false;
}

// Under the lock.
uint32_t CheckAccessLocked(uint32_t graphId, uint32_t userId, uint32_t requiredAccess)
{
   auto graph = s_graphs.find(graphId);
   if (graph == s_graphs.end())
      return RCC_INVALID_GRAPH_ID;
   return MayAccess(graph->second, userId, requiredAccess) ? RCC_SUCCESS : RCC_ACCESS_DENIED;
}

void WriteGraph(OVCPMessage *msg, uint32_t base, const Graph &graph)
{
   msg->setField(base, graph.id);
   msg->setField(base + 1, graph.ownerId);
   msg->setField(base + 2, graph.flags);
   msg->setField(base + 3, graph.name.c_str());
   msg->setField(base + 4, graph.config.c_str());
   msg->setField(base + 5, graph.filters.c_str());
   std::vector<uint32_t> users, rights;
   for (const GraphAccess &entry : graph.acl)
   {
      users.push_back(entry.userId);
      rights.push_back(entry.rights);
   }
   msg->setField(base + 6, static_cast<uint32_t>(graph.acl.size()));
   msg->setFieldFromInt32Array(base + 7, users.size(), users.data());
   msg->setFieldFromInt32Array(base + 8, rights.size(), rights.data());
}

// Under the lock: the graph of that name and flags, 0 when none.
uint32_t FindGraphByName(const std::wstring &name, uint32_t flags)
{
   for (const auto &[id, graph] : s_graphs)
      if ((graph.flags == flags) && (graph.name == name))
         return id;
   return 0;
}

void ReadDefinition(const OVCPMessage &request, Graph *graph)
{
   graph->flags = request.getFieldAsUInt32(VID_FLAGS);
   graph->name = MessageText(request, VID_NAME).substr(0, MAX_NAME_LENGTH);
   graph->config = MessageText(request, VID_GRAPH_CONFIG);
   graph->filters = MessageText(request, VID_FILTER);
   graph->acl.clear();
   uint32_t count = request.getFieldAsUInt32(VID_ACL_SIZE);
   for (uint32_t i = 0; i < count; i++)
      graph->acl.push_back(GraphAccess{request.getFieldAsUInt32(ACL_REQUEST_BASE + 2 * i), request.getFieldAsUInt32(ACL_REQUEST_BASE + 2 * i + 1)});
}
} // namespace

uint32_t CheckGraphAccess(uint32_t graphId, uint32_t userId, uint32_t requiredAccess)
{
   std::lock_guard<std::mutex> guard(s_graphsLock);
   return CheckAccessLocked(graphId, userId, requiredAccess);
}

void FillGraphListMessage(OVCPMessage *msg, uint32_t userId, bool templates, uint32_t graphId)
{
   std::lock_guard<std::mutex> guard(s_graphsLock);
   uint32_t count = 0;
   for (const auto &[id, graph] : s_graphs)
   {
      if ((graphId != 0) && (id != graphId))
         continue;
      if (!MayAccess(graph, userId, GRAPH_ACCESS_READ) || (((graph.flags & GRAPH_FLAG_TEMPLATE) != 0) != templates))
         continue;
      WriteGraph(msg, VID_LIST_BASE + GRAPH_STRIDE * count, graph);
      count++;
   }
   msg->setField(VID_NUM_GRAPHS, count);
   msg->setField(VID_RCC, static_cast<uint32_t>(RCC_SUCCESS));
}

// A save under the name of another graph changes that other graph, when
// the request allows it and the user may change it.
uint32_t SaveGraph(const OVCPMessage &request, uint32_t userId, uint32_t *graphId)
{
   Graph definition;
   ReadDefinition(request, &definition);
   uint32_t requestedId = request.getFieldAsUInt32(VID_GRAPH_ID);
   std::lock_guard<std::mutex> guard(s_graphsLock);
   uint32_t namesake = FindGraphByName(definition.name, definition.flags);
   bool conflict = (namesake != 0) && (namesake != requestedId);
   if (requestedId != 0)
   {
      uint32_t rcc = CheckAccessLocked(requestedId, userId, GRAPH_ACCESS_WRITE);
      if (rcc != RCC_SUCCESS)
         return rcc;
   }
   if (conflict && !request.getFieldAsBoolean(VID_OVERWRITE))
      return RCC_OBJECT_ALREADY_EXISTS;
   uint32_t targetId = conflict ? namesake : requestedId;
   if (conflict)
   {
      uint32_t rcc = CheckAccessLocked(targetId, userId, GRAPH_ACCESS_WRITE);
      if (rcc != RCC_SUCCESS)
         return rcc;
   }
   if (targetId == 0)
   {
      targetId = CreateUniqueId(IDG_GRAPH);
      definition.ownerId = userId;
   }
   else
   {
      definition.ownerId = s_graphs[targetId].ownerId;
   }
   ovlog_debug_tag(L"graphs", 5, L"SaveGraph: %ls graph %u", s_graphs.count(targetId) ? L"Updating" : L"Creating", targetId);
   definition.id = targetId;
   s_graphs[targetId] = definition;
   *graphId = targetId;
   return RCC_SUCCESS;
}

uint32_t DeleteGraph(uint32_t graphId, uint32_t userId)
{
   std::lock_guard<std::mutex> guard(s_graphsLock);
   uint32_t rcc = CheckAccessLocked(graphId, userId, GRAPH_ACCESS_WRITE);
   if (rcc != RCC_SUCCESS)
      return rcc;
   s_graphs.erase(graphId);
   ovlog_debug_tag(L"graphs", 5, L"DeleteGraph: predefined graph %u deleted", graphId);
   return RCC_SUCCESS;
}

void FillGraphUpdateMessage(OVCPMessage *msg, uint32_t graphId)
{
   std::lock_guard<std::mutex> guard(s_graphsLock);
   auto graph = s_graphs.find(graphId);
   if (graph == s_graphs.end())
      return;
   WriteGraph(msg, VID_LIST_BASE, graph->second);
   msg->setField(VID_NUM_GRAPHS, 1u);
}
