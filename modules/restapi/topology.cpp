// The topology graphs around an object: layer 2, IP, OSPF and the internal
// communication of a data collection target, each shown with only the
// objects the user may read and the links between them.
#include "object-forms.h"
#include "object-reads.h"
#include "ovcore-nodes-ospf.h"
#include "result-answers.h"
#include "topology.h"

#include <ovcore-datacoll-target.h>
#include <ovcore-objects-access-rights.h>
#include <ovcore-objects-lookup.h>
#include <ovcore-topology-ip.h>
#include <ovcore-topology-map-objects.h>
#include <ovcore-topology-ospf.h>

#include <set>

namespace
{
json_t *LinkToJson(const ObjLink &link)
{
   json_t *entry = json_object();
   json_object_set_new(entry, "object1", json_integer(link.object1));
   json_object_set_new(entry, "object2", json_integer(link.object2));
   json_object_set_new(entry, "interface1", json_integer(link.interface1));
   json_object_set_new(entry, "interface2", json_integer(link.interface2));
   json_object_set_new(entry, "type", json_integer(link.type));
   json_object_set_new(entry, "name", link.name.isEmpty() ? json_null() : json_string_w(link.name.cstr()));
   json_object_set_new(entry, "port1", json_string_w(link.connectorName1.cstr()));
   json_object_set_new(entry, "port2", json_string_w(link.connectorName2.cstr()));
   json_object_set_new(entry, "flags", json_integer(link.flags));
   return entry;
}

// A link stays only when the user sees both its ends, so the graph never
// hints at an object the user may not read.
json_t *TopologyToJson(const NetworkMapObjectList &topology, uint32_t userId)
{
   json_t *objects = json_array();
   std::set<uint32_t> shown;
   const IntegerArray<uint32_t> &ids = topology.getObjects();
   for (int i = 0; i < ids.size(); i++)
   {
      std::shared_ptr<NetObj> object = FindObjectById(ids.get(i));
      if ((object == nullptr) || !object->checkAccessRights(userId, OBJECT_ACCESS_READ))
         continue;
      json_array_append_new(objects, ObjectSummaryToJson(*object));
      shown.insert(object->getId());
   }
   json_t *links = json_array();
   for (const ObjLink &link : topology.getLinks())
   {
      if ((shown.count(link.object1) != 0) && (shown.count(link.object2) != 0))
         json_array_append_new(links, LinkToJson(link));
   }
   json_t *answer = json_object();
   json_object_set_new(answer, "objects", objects);
   json_object_set_new(answer, "links", links);
   return answer;
}

int AnswerTopology(Context *context, const std::shared_ptr<NetworkMapObjectList> &topology, const char *failureReason)
{
   if (topology == nullptr)
   {
      context->setErrorResponse(failureReason);
      return 500;
   }
   return AnswerWithDocument(context, TopologyToJson(*topology, context->getUserId()), 200);
}
} // namespace

int H_ObjectL2Topology(Context *context)
{
   int status;
   std::shared_ptr<Node> node = GetNodeForRequest(context, &status);
   if (node == nullptr)
      return status;
   int radius = context->getQueryParameterAsInt32("radius", 0);
   bool useL1Topology = context->getQueryParameterAsBoolean("useL1Topology", false);
   uint32_t rcc;
   return AnswerTopology(context, node->getAndUpdateL2Topology(&rcc, radius, useL1Topology), "Unable to build L2 topology");
}

int H_ObjectIPTopology(Context *context)
{
   int status;
   std::shared_ptr<Node> node = GetNodeForRequest(context, &status);
   if (node == nullptr)
      return status;
   int radius = context->getQueryParameterAsInt32("radius", 0);
   // Never null: an isolated node gives a graph of itself.
   std::shared_ptr<NetworkMapObjectList> topology = BuildIPTopology(node, nullptr, radius, true);
   return AnswerWithDocument(context, TopologyToJson(*topology, context->getUserId()), 200);
}

int H_ObjectOSPFTopology(Context *context)
{
   int status;
   std::shared_ptr<Node> node = GetNodeForRequest(context, &status);
   if (node == nullptr)
      return status;
   return AnswerTopology(context, BuildOSPFTopology(node, nullptr, -1), "Unable to build OSPF topology");
}

int H_ObjectInternalTopology(Context *context)
{
   int status;
   std::shared_ptr<NetObj> object = FindReadableObjectForRequest(context, &status);
   if (object == nullptr)
      return status;
   if (!object->isDataCollectionTarget())
   {
      context->setErrorResponse("Object is not a data collection target");
      return 400;
   }
   return AnswerTopology(context, static_cast<DataCollectionTarget &>(*object).buildInternalCommunicationTopology(),
                         "Unable to build internal communication topology");
}
