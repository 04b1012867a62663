// The metric catalogue of an object for clients: one node's, or the union
// over all nodes for templates and clusters.
#include "ovcore-nodes-metric-catalogue.h"

#include "ovcore-datacoll-catalogue.h"
#include "ovcore-datacoll-item.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-indexes.h"
#include "ovcore-objects-lookup.h"

#include <ovcp.h>
#include <ovjson.h>

#include <cwchar>
#include <functional>

// Union arrays start with room for this many and grow by as many.
constexpr int UNION_CHUNK = 64;

// The result tells where the metrics come from, and node is filled only for METRIC_SOURCE_NODE.
// Even then it can be null, when the lookup finds no such node, so callers must check it.
int GetMetricSourceNode(const NetObj &object, std::shared_ptr<Node> *node)
{
   node->reset();
   switch (object.getObjectClass())
   {
      // The caller has only a reference, so the object is looked up again by ID to get a shared
      // pointer that keeps the node alive.
      case OBJECT_NODE:
         *node = std::static_pointer_cast<Node>(FindObjectById(object.getId(), OBJECT_NODE));
         return METRIC_SOURCE_NODE;
      // These have no single agent behind them, so everything any node offers is a candidate.
      case OBJECT_TEMPLATE:
      case OBJECT_CLUSTER:
         return METRIC_SOURCE_ALL_NODES;
      // Neither is asked directly: the node that collects for them provides the catalogue.
      case OBJECT_CHASSIS:
      case OBJECT_SENSOR:
         *node = std::static_pointer_cast<Node>(
             FindObjectById(static_cast<const DataCollectionTarget &>(object).getCollectorNodeId(), OBJECT_NODE));
         return METRIC_SOURCE_NODE;
      default:
         return METRIC_SOURCE_NONE;
   }
}

// The overloads give the templates below one way to reach a name, whether the definition has a
// getter or, as for lists, a plain field.
static const wchar_t *NameOf(const AgentParameterDefinition &definition)
{
   return definition.getName();
}

static const wchar_t *NameOf(const AgentTableDefinition &definition)
{
   return definition.getName();
}

static const wchar_t *NameOf(const AgentListDefinition &definition)
{
   return definition.name.cstr();
}

// The comparison ignores case and goes through the whole array. It relies on AddUnseen keeping
// nameless definitions out, as a null name must not reach wcscasecmp.
template <typename T> static bool HasName(const ObjectArray<T> &definitions, const wchar_t *name)
{
   for (const T *definition : definitions)
   {
      if (!wcscasecmp(NameOf(*definition), name))
         return true;
   }
   return false;
}

// A definition without a name is never offered: a client cannot ask for it.
template <typename T> static void AddUnseen(ObjectArray<T> *result, const ObjectArray<T> *definitions)
{
   // A node without a catalogue adds nothing.
   if (definitions == nullptr)
      return;
   for (const T *definition : *definitions)
   {
      const wchar_t *name = NameOf(*definition);
      // The first definition seen wins. If one node offers Disk.Free and the next disk.free and
      // Disk.Used, the result holds Disk.Free and Disk.Used. Copies are stored because the
      // originals belong to the node and may change once its catalogue is unlocked.
      if ((name != nullptr) && !HasName(*result, name))
         result->add(new T(*definition));
   }
}

// One part of a node's catalogue: open locks the node's catalogue and
// close unlocks it, also when open found none.
template <typename T> struct CataloguePart
{
   std::function<ObjectArray<T> *(Node &)> open;
   std::function<void(Node &)> close;
};

static CataloguePart<AgentParameterDefinition> MetricPart(int origin)
{
   // The origin is captured by value, since the function object is used after this call has
   // returned. Tables and lists have no origin, so one constant part each is enough.
   return {[origin](Node &node) { return node.openParamList(origin); }, [](Node &node) { node.closeParamList(); }};
}

static const CataloguePart<AgentTableDefinition> s_tablePart = {[](Node &node) { return node.openTableList(); },
                                                                 [](Node &node) { node.closeTableList(); }};
static const CataloguePart<AgentListDefinition> s_listPart = {[](Node &node) { return node.openListList(); },
                                                               [](Node &node) { node.closeListList(); }};

// Only one node's catalogue is locked at a time. The caller owns the returned array, which in turn
// owns the copies in it.
template <typename T> static ObjectArray<T> *UnionOverNodes(const CataloguePart<T> &part)
{
   auto result = new ObjectArray<T>(UNION_CHUNK, UNION_CHUNK, Ownership::True);
   std::unique_ptr<SharedObjectArray<NetObj>> nodes = g_idxNodeById.getObjects();
   for (const std::shared_ptr<NetObj> &object : *nodes)
   {
      auto &node = static_cast<Node &>(*object);
      AddUnseen(result, part.open(node));
      // Must follow every open, even one that returned null, or the node's catalogue stays locked.
      // The copying has to be finished by now.
      part.close(node);
   }
   return result;
}

ObjectArray<AgentParameterDefinition> *GetFullAgentParameterList(int origin)
{
   return UnionOverNodes(MetricPart(origin));
}

ObjectArray<AgentTableDefinition> *GetFullAgentTableList()
{
   return UnionOverNodes(s_tablePart);
}

ObjectArray<AgentListDefinition> *GetFullAgentListList()
{
   return UnionOverNodes(s_listPart);
}

void FillAgentParameterAndTableList(OVCPMessage *msg, int origin, uint16_t flags)
{
   // The flags are independent bits, so one message can carry both parts. The origin affects the
   // metrics alone.
   if (flags & CATALOGUE_METRICS)
   {
      std::unique_ptr<ObjectArray<AgentParameterDefinition>> parameters(GetFullAgentParameterList(origin));
      WriteMetricDefinitions(msg, parameters.get());
   }
   if (flags & CATALOGUE_TABLES)
   {
      std::unique_ptr<ObjectArray<AgentTableDefinition>> tables(GetFullAgentTableList());
      WriteTableDefinitions(msg, tables.get());
   }
}

void FillAgentListList(OVCPMessage *msg)
{
   std::unique_ptr<ObjectArray<AgentListDefinition>> lists(GetFullAgentListList());
   WriteListDefinitions(msg, lists.get());
}

// These overloads do for JSON what NameOf does for names: ToJsonArray can treat all three kinds
// alike.
static json_t *ToJson(const AgentParameterDefinition &definition)
{
   return definition.toJson();
}

static json_t *ToJson(const AgentTableDefinition &definition)
{
   return definition.toJson();
}

static json_t *ToJson(const AgentListDefinition &definition)
{
   json_t *list = json_object();
   // The _new calls take over the reference to the value, so nothing needs to be released here.
   json_object_set_new(list, "name", json_string_w(definition.name.cstr()));
   json_object_set_new(list, "description", json_string_w(definition.description.cstr()));
   return list;
}

// Null gives an empty array.
template <typename T> static json_t *ToJsonArray(const ObjectArray<T> *definitions)
{
   json_t *array = json_array();
   if (definitions != nullptr)
   {
      for (const T *definition : *definitions)
         json_array_append_new(array, ToJson(*definition));
   }
   return array;
}

// The union over all nodes, or the one node's part (empty when the node
// is gone).
template <typename T> static json_t *CatalogueAsJson(bool allNodes, Node *node, const CataloguePart<T> &part)
{
   if (allNodes)
   {
      std::unique_ptr<ObjectArray<T>> definitions(UnionOverNodes(part));
      return ToJsonArray(definitions.get());
   }
   if (node == nullptr)
      return json_array();
   // The JSON is built while the catalogue is still locked, because the definitions are read in
   // place and not copied as in the union.
   json_t *array = ToJsonArray(part.open(*node));
   part.close(*node);
   return array;
}

json_t *GetAvailableMetricsAsJson(NetObj &object, int origin)
{
   std::shared_ptr<Node> node;
   int source = GetMetricSourceNode(object, &node);
   // Null says that this class of object has no metrics at all. A node that is gone gives an
   // object with empty arrays instead.
   if (source == METRIC_SOURCE_NONE)
      return nullptr;
   bool allNodes = (source == METRIC_SOURCE_ALL_NODES);
   json_t *root = json_object();
   json_object_set_new(root, "metrics", CatalogueAsJson(allNodes, node.get(), MetricPart(origin)));
   // For other origins the keys "tables" and "lists" are left out, not empty.
   if (origin == DCI_ORIGIN_AGENT)
   {
      json_object_set_new(root, "tables", CatalogueAsJson(allNodes, node.get(), s_tablePart));
      json_object_set_new(root, "lists", CatalogueAsJson(allNodes, node.get(), s_listPart));
   }
   return root;
}
