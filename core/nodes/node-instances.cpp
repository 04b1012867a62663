// The instances a node lists for a prototype's discovery method.
#include "ovcore-datacoll-item.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-lookup.h"

#include <ovlog.h>
#include <ovsrv-web-service.h>
#include <ovstring.h>
#include <ovstrlist.h>
#include <ovstrmap.h>
#include <ovtable.h>

#include <memory>

// Turns a prototype's discovery definition into a map of instances. getInstanceList first settles
// which node to ask, through SourceNodeTrusting when the prototype names a source node, then picks
// the read by discovery method. Methods that yield a plain list or a table leave the switch and
// share one conversion at the end, while OID walks and scripts build the map themselves and return
// it at once. A null result means that no map was obtained.
static const wchar_t NODE_INSTANCES_TAG[] = L"poll.instance";

// The prototype's source node, which answers for this node; null when it
// is gone or does not trust this node.
static std::shared_ptr<Node> SourceNodeTrusting(Node *node, DCObject *prototype, uint32_t sourceNodeId)
{
   // The cast keeps a failed lookup null, so the test below covers it. The name is held in a local
   // because both log calls use its text.
   auto sourceNode = std::static_pointer_cast<Node>(FindObjectById(sourceNodeId, OBJECT_NODE));
   SharedString prototypeName = prototype->getName();
   if (sourceNode == nullptr)
   {
      ovlog_debug_tag(NODE_INSTANCES_TAG, 6, L"Node::getInstanceList(%ls [%u]): source node [%u] not found", prototypeName.cstr(), prototype->getId(),
                      sourceNodeId);
      return nullptr;
   }
   // Trust is asked of the source node: it must accept this node's id, and what this node thinks
   // of the source plays no part.
   if (!sourceNode->isTrustedObject(node->getId()))
   {
      ovlog_debug_tag(NODE_INSTANCES_TAG, 6, L"Node::getInstanceList(%ls [%u]): this node (%ls [%u]) is not trusted by source node %ls [%d]",
                      prototypeName.cstr(), prototype->getId(), node->getName(), node->getId(), sourceNode->getName(), sourceNode->getId());
      return nullptr;
   }
   return sourceNode;
}

// The instances of a prototype, read from its source node when it names
// one that trusts this node, else from this node; null when the read
// fails.
StringMap *Node::getInstanceList(DCObject *prototype)
{
   uint32_t sourceNodeId = prototype->getSourceNode();
   // Source id 0 means the prototype names no other node, so this node answers for itself. From
   // here on reads go through node, not this.
   std::shared_ptr<Node> node =
       (sourceNodeId != 0) ? SourceNodeTrusting(this, prototype, sourceNodeId) : std::static_pointer_cast<Node>(self());
   if (node == nullptr)
      return nullptr;

   SharedString definition = prototype->getInstanceDiscoveryData();
   // The list is owned here and freed on each way out. Both name buffers are filled by the two
   // table methods only, so columnName may be read only when table is set.
   std::unique_ptr<StringList> list;
   std::shared_ptr<Table> table;
   wchar_t tableName[256], columnName[256];
   switch (prototype->getInstanceDiscoveryMethod())
   {
      case IDM_AGENT_LIST:
      case IDM_WINPERF:
      {
         String listName = definition.str();
         // A WinPerf definition is just the object name, so it is wrapped in an agent list call:
         // Process becomes PDH.ObjectInstances("Process"). It is escaped because it ends up inside
         // quotes.
         if (prototype->getInstanceDiscoveryMethod() == IDM_WINPERF)
            listName = (String(L"PDH.ObjectInstances(\"") + EscapeStringForAgent(definition.cstr()) + L"\")").left(255);
         StringList *values = nullptr;
         if (node->getListFromAgent(listName, &values) != DCE_SUCCESS)
            return nullptr;
         list.reset(values);
         break;
      }
      case IDM_AGENT_TABLE:
         parseInstanceDiscoveryTableName(definition.cstr(), tableName, columnName);
         if (node->getTableFromAgent(tableName, &table) != DCE_SUCCESS)
            return nullptr;
         break;
      case IDM_SNMP_WALK_VALUES:
      {
         StringList *values = nullptr;
         if (node->getListFromSNMP(prototype->getSnmpPort(), static_cast<SNMP_Version>(prototype->getSnmpVersion()), definition.cstr(), &values,
                                   prototype->getSnmpContext(), prototype->getSnmpAgentName()) != DCE_SUCCESS)
            return nullptr;
         list.reset(values);
         break;
      }
      case IDM_SNMP_WALK_OIDS:
      {
         StringMap *suffixes = nullptr;
         // The result code is not examined; suffixes starts as null, so null is returned if the
         // walk stores no map.
         node->getOIDSuffixListFromSNMP(prototype->getSnmpPort(), static_cast<SNMP_Version>(prototype->getSnmpVersion()), definition.cstr(),
                                        &suffixes, prototype->getSnmpContext(), prototype->getSnmpAgentName());
         return suffixes;
      }
      case IDM_SCRIPT:
      {
         StringMap *instances = nullptr;
         // The script runs through the answering node, which may be the source node, so this node
         // is passed along as a separate argument.
         node->getStringMapFromScript(definition.cstr(), &instances, this);
         return instances;
      }
      case IDM_WEB_SERVICE:
      {
         // The list is created here, not by the callee, and moves to the outer pointer only on
         // success; an early return frees it.
         auto values = std::make_unique<StringList>();
         if (node->queryWebService(definition.cstr(), static_cast<int>(WebServiceRequestType::LIST), nullptr, 0, values.get()) != DCE_SUCCESS)
            return nullptr;
         list = std::move(values);
         break;
      }
      case IDM_SMCLP_TARGETS:
      case IDM_SMCLP_PROPERTIES:
      {
         StringList *values = nullptr;
         // Targets and properties differ only in the call made; definition, output pointer and
         // error handling are shared.
         DataCollectionError rc = (prototype->getInstanceDiscoveryMethod() == IDM_SMCLP_TARGETS)
                                      ? node->getTargetListFromSmclp(definition.cstr(), &values)
                                      : node->getPropertyListFromSmclp(definition.cstr(), &values);
         if (rc != DCE_SUCCESS)
            return nullptr;
         list.reset(values);
         break;
      }
      case IDM_INTERNAL_TABLE:
         parseInstanceDiscoveryTableName(definition.cstr(), tableName, columnName);
         if (node->getInternalTable(tableName, &table) != DCE_SUCCESS)
            return nullptr;
         break;
      default:
         return nullptr;
   }
   // A case that breaks out of the switch must have filled either table or list, since the one
   // left null decides the conversion. A new case has to keep to this or return by itself.
   return (table != nullptr) ? instancesFromTable(*table, columnName) : instancesFromList(*list);
}
