// The script class "Cluster", and the script objects clusters hand out.
#include "ovcore-nodes-cluster-script.h"

#include "ovcore-classes-cluster.h"
#include "ovcore-classes-zone.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-classes.h"
#include "ovcore-objects-lookup-address.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects-script-read.h"
#include "ovcore-script-objects-helpers.h"

#include <ovsrvflags.h>

OVSL_ClusterClass g_ovslClusterClass;

namespace
{
using Object = std::shared_ptr<NetObj>;

constexpr wchar_t CLUSTER_AUDIT_SUBSYSTEM[] = L"OBJECTS";

Cluster &ClusterOf(OVSL_Object *object)
{
   return static_cast<Cluster &>(*OVSL_NetObjClass::objectOf(object));
}

const Cluster &ClusterOf(const Object &object)
{
   return static_cast<const Cluster &>(*object);
}

// A script object of the "NetObj" family (error 14 or 21 otherwise) whose
// object is a node (error 21 otherwise).
int MemberNodeArgument(OVSL_Value *value, std::shared_ptr<Node> *node)
{
   Object object;
   int error = MonitoredObjectArgument(value, &object);
   if (error != OVSL_ERR_SUCCESS)
      return error;
   if (object->getObjectClass() != OBJECT_NODE)
      return OVSL_ERR_BAD_CLASS;
   *node = std::static_pointer_cast<Node>(object);
   return OVSL_ERR_SUCCESS;
}

bool MayChangeMembership(OVSL_VM *vm, const NetObj &cluster, const NetObj &node)
{
   return vm->validateAccess(0, OBJECT_ACCESS_MODIFY, &cluster) && vm->validateAccess(0, OBJECT_ACCESS_MODIFY, &node);
}

int ClusterGetResourceOwner(OVSL_Object *object, int, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!argv[0]->isString())
      return OVSL_ERR_NOT_STRING;
   uint32_t ownerId = ClusterOf(object).getResourceOwnerInternal(0, argv[0]->getValueAsCString());
   Object owner = (ownerId != 0) ? FindObjectById(ownerId) : nullptr;
   return ReturnScriptValue(result, (owner != nullptr) ? owner->createOVSLObject(vm) : vm->createValue());
}

int ClusterAdd(OVSL_Object *object, int, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   std::shared_ptr<Node> node;
   int error = MemberNodeArgument(argv[0], &node);
   if (error != OVSL_ERR_SUCCESS)
      return error;
   Cluster &cluster = ClusterOf(object);
   if (!MayChangeMembership(vm, cluster, *node))
      return ReturnScriptValue(result, vm->createValue(false));
   bool added = cluster.addNode(node);
   if (added)
      vm->writeAuditLog(CLUSTER_AUDIT_SUBSYSTEM, true, cluster.getId(), L"Node %ls [%u] added to cluster %ls [%u] by script",
                        node->getName(), node->getId(), cluster.getName(), cluster.getId());
   return ReturnScriptValue(result, vm->createValue(added));
}

// A node that is no member is left as it is, its items included, and nothing is recorded.
int ClusterRemove(OVSL_Object *object, int, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   std::shared_ptr<Node> node;
   int error = MemberNodeArgument(argv[0], &node);
   if (error != OVSL_ERR_SUCCESS)
      return error;
   Cluster &cluster = ClusterOf(object);
   if (MayChangeMembership(vm, cluster, *node) && cluster.isDirectChild(node->getId()))
   {
      cluster.removeNode(node);
      vm->writeAuditLog(CLUSTER_AUDIT_SUBSYSTEM, true, cluster.getId(), L"Node %ls [%u] removed from cluster %ls [%u] by script",
                        node->getName(), node->getId(), cluster.getName(), cluster.getId());
   }
   return ReturnScriptValue(result, vm->createValue());
}

OVSL_Value *ClusterZone(const Object &object, OVSL_VM *vm)
{
   std::shared_ptr<Zone> zone = IsServerFlagSet(AF_ENABLE_ZONING) ? FindZoneByUIN(object->getZoneUIN()) : nullptr;
   return (zone != nullptr) ? zone->createOVSLObject(vm) : vm->createValue();
}

const OVSL_AttributeReader<Object> s_clusterAttributes[] = {
    {"nodes", [](const Object &o, OVSL_VM *vm) { return ClusterOf(o).getNodesForOVSL(vm); }},
    {"zone", ClusterZone},
    {"zoneUIN", [](const Object &o, OVSL_VM *vm) { return vm->createValue(o->getZoneUIN()); }},
};
} // namespace

OVSL_ClusterClass::OVSL_ClusterClass()
{
   setName(L"Cluster");
   m_methods.emplace(OVSL_Identifier("getResourceOwner"), OVSL_ExtMethod{ClusterGetResourceOwner, 1});
   m_methods.emplace(OVSL_Identifier("add"), OVSL_ExtMethod{ClusterAdd, 1});
   m_methods.emplace(OVSL_Identifier("remove"), OVSL_ExtMethod{ClusterRemove, 1});
}

OVSL_Value *OVSL_ClusterClass::getAttr(OVSL_Object *object, const OVSL_Identifier &name)
{
   OVSL_Value *value = OVSL_DCTargetClass::getAttr(object, name);
   return (value != nullptr) ? value : getTableAttribute(object, name, s_clusterAttributes);
}

OVSL_Value *Cluster::getNodesForOVSL(OVSL_VM *vm) const
{
   std::unique_ptr<SharedObjectArray<NetObj>> members(getChildren(OBJECT_NODE));
   return ReadableObjectsForOVSL(vm, std::vector<std::shared_ptr<NetObj>>(members->begin(), members->end()));
}

OVSL_Value *Cluster::createOVSLObject(OVSL_VM *vm)
{
   return vm->createObjectValue(&g_ovslClusterClass, new std::shared_ptr<NetObj>(self()));
}
