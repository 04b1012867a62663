// The rules of the object tree: which classes may be bound under which (and what modules add), the
// checks before a binding and before a deletion, asset link targets and event sources.
#include "ovcore-objects-binding.h"
#include "ovcore-kernel-configvars.h"
#include "ovcore-kernel-modules.h"
#include "ovcore-objects-netobj.h"

#include <ovlog.h>
#include <ovrcc.h>
#include <ovsrvflags.h>

namespace
{
// Decides which object may sit under which by table lookup. A set of classes is one 64-bit mask
// with bit n standing for class n, so classes 1 and 3 give binary 1010, and class numbers must
// stay below 64. IsValidParentClass tries the table first and then the modules;
// ValidateObjectBinding builds on it and adds the checks that need the objects themselves.
// ValidateObjectDeletion is separate and stops at the first reason to refuse.
template <typename... Classes> constexpr uint64_t ClassSet(Classes... classes)
{
   return ((UINT64_C(1) << classes) | ...);
}

// The range check comes before the shift, because shifting by a negative number or by 64 and more
// is undefined. A class of -1 is therefore in no set.
bool InClassSet(uint64_t set, int objectClass)
{
   return (objectClass >= 0) && (objectClass <= OBJECT_CLASS_MAX) && (set & (UINT64_C(1) << objectClass));
}

// The server's zoning setting under which a rule counts; ANY ignores the setting.
enum class Zoning
{
   ANY,
   OFF,
   ON
};

// Allows the classes in children under parentClass while the zoning condition holds.
struct ParentRule
{
   int parentClass;
   Zoning zoning;
   uint64_t children;
};

// Shared by the rows for containers, the service root and collectors, so a class added here
// becomes bindable under all three.
constexpr uint64_t CONTAINER_CHILDREN =
    ClassSet(OBJECT_SUBNET, OBJECT_NODE, OBJECT_CONTAINER, OBJECT_CONDITION, OBJECT_CLUSTER, OBJECT_COLLECTOR, OBJECT_CIRCUIT,
             OBJECT_MOBILEDEVICE, OBJECT_RACK, OBJECT_ACCESSPOINT, OBJECT_WIRELESSDOMAIN, OBJECT_CHASSIS, OBJECT_SENSOR, OBJECT_CLOUDDOMAIN,
             OBJECT_RESOURCE, OBJECT_TRAFFICOBSERVER, OBJECT_FACILITY, OBJECT_ROOM);
// The classes that can be bound under a template itself; what a template group or the template
// root takes is in the next set.
constexpr uint64_t TEMPLATE_CHILDREN =
    ClassSet(OBJECT_NODE, OBJECT_CLUSTER, OBJECT_COLLECTOR, OBJECT_CIRCUIT, OBJECT_MOBILEDEVICE, OBJECT_RACK, OBJECT_ACCESSPOINT,
             OBJECT_CHASSIS, OBJECT_SENSOR, OBJECT_CLOUDDOMAIN, OBJECT_RESOURCE, OBJECT_TRAFFICOBSERVER, OBJECT_OBSERVATIONPOINT,
             OBJECT_FACILITY, OBJECT_POWERDOMAIN, OBJECT_COOLINGZONE, OBJECT_ROOM);
constexpr uint64_t TEMPLATE_TREE_CHILDREN = ClassSet(OBJECT_TEMPLATE, OBJECT_TEMPLATEGROUP);
constexpr uint64_t ASSET_TREE_CHILDREN = ClassSet(OBJECT_ASSET, OBJECT_ASSETGROUP);
constexpr uint64_t MAP_TREE_CHILDREN = ClassSet(OBJECT_NETWORKMAPGROUP, OBJECT_NETWORKMAP);
constexpr uint64_t DASHBOARD_TREE_CHILDREN = ClassSet(OBJECT_DASHBOARD, OBJECT_DASHBOARDTEMPLATE, OBJECT_DASHBOARDGROUP);
constexpr uint64_t BUSINESS_SERVICE_CHILDREN = ClassSet(OBJECT_BUSINESSSERVICEPROTOTYPE, OBJECT_BUSINESSSERVICE);

// One row per parent class; a class without a row takes no children.
constexpr ParentRule PARENT_RULES[] = {
    {-1, Zoning::ANY, ClassSet(OBJECT_NODE)},
    {OBJECT_NODE, Zoning::ANY, ClassSet(OBJECT_INTERFACE, OBJECT_NETWORKSERVICE, OBJECT_VPNCONNECTOR)},
    {OBJECT_NETWORK, Zoning::OFF, ClassSet(OBJECT_SUBNET)},
    {OBJECT_NETWORK, Zoning::ON, ClassSet(OBJECT_ZONE)},
    {OBJECT_CONTAINER, Zoning::ANY, CONTAINER_CHILDREN},
    {OBJECT_SERVICEROOT, Zoning::ANY, CONTAINER_CHILDREN},
    {OBJECT_COLLECTOR, Zoning::ANY, CONTAINER_CHILDREN},
    {OBJECT_ZONE, Zoning::ON, ClassSet(OBJECT_SUBNET)},
    {OBJECT_TEMPLATE, Zoning::ANY, TEMPLATE_CHILDREN},
    {OBJECT_TEMPLATEGROUP, Zoning::ANY, TEMPLATE_TREE_CHILDREN},
    {OBJECT_TEMPLATEROOT, Zoning::ANY, TEMPLATE_TREE_CHILDREN},
    {OBJECT_CLUSTER, Zoning::ANY, ClassSet(OBJECT_NODE)},
    {OBJECT_CHASSIS, Zoning::ANY, ClassSet(OBJECT_NODE)},
    {OBJECT_ASSETGROUP, Zoning::ANY, ASSET_TREE_CHILDREN},
    {OBJECT_ASSETROOT, Zoning::ANY, ASSET_TREE_CHILDREN},
    {OBJECT_NETWORKMAPROOT, Zoning::ANY, MAP_TREE_CHILDREN},
    {OBJECT_NETWORKMAPGROUP, Zoning::ANY, MAP_TREE_CHILDREN},
    {OBJECT_DASHBOARDROOT, Zoning::ANY, DASHBOARD_TREE_CHILDREN},
    {OBJECT_DASHBOARDGROUP, Zoning::ANY, DASHBOARD_TREE_CHILDREN},
    {OBJECT_DASHBOARD, Zoning::ANY, ClassSet(OBJECT_DASHBOARD, OBJECT_DASHBOARDGROUP)},
    {OBJECT_BUSINESSSERVICEROOT, Zoning::ANY, BUSINESS_SERVICE_CHILDREN},
    {OBJECT_BUSINESSSERVICE, Zoning::ANY, BUSINESS_SERVICE_CHILDREN},
    {OBJECT_CIRCUIT, Zoning::ANY, ClassSet(OBJECT_INTERFACE)},
    {OBJECT_RACK, Zoning::ANY, ClassSet(OBJECT_NODE, OBJECT_CHASSIS)},
    {OBJECT_WIRELESSDOMAIN, Zoning::ANY, ClassSet(OBJECT_NODE, OBJECT_ACCESSPOINT)},
    {OBJECT_CLOUDDOMAIN, Zoning::ANY, ClassSet(OBJECT_RESOURCE)},
    {OBJECT_RESOURCE, Zoning::ANY, ClassSet(OBJECT_RESOURCE)},
    {OBJECT_TRAFFICOBSERVER, Zoning::ANY, ClassSet(OBJECT_OBSERVATIONPOINT)},
    {OBJECT_FACILITY, Zoning::ANY,
     ClassSet(OBJECT_NODE, OBJECT_CONTAINER, OBJECT_CLUSTER, OBJECT_RACK, OBJECT_CHASSIS, OBJECT_SENSOR, OBJECT_POWERDOMAIN,
              OBJECT_COOLINGZONE, OBJECT_ROOM)},
    {OBJECT_POWERDOMAIN, Zoning::ANY,
     ClassSet(OBJECT_NODE, OBJECT_CLUSTER, OBJECT_RACK, OBJECT_CHASSIS, OBJECT_SENSOR, OBJECT_POWERDOMAIN)},
    {OBJECT_COOLINGZONE, Zoning::ANY,
     ClassSet(OBJECT_NODE, OBJECT_CLUSTER, OBJECT_RACK, OBJECT_CHASSIS, OBJECT_SENSOR, OBJECT_COOLINGZONE)},
    {OBJECT_ROOM, Zoning::ANY, ClassSet(OBJECT_NODE, OBJECT_RACK, OBJECT_CHASSIS, OBJECT_SENSOR)},
};

constexpr uint64_t ASSET_LINK_TARGETS =
    ClassSet(OBJECT_NODE, OBJECT_MOBILEDEVICE, OBJECT_RACK, OBJECT_ACCESSPOINT, OBJECT_CHASSIS, OBJECT_SENSOR);

constexpr uint64_t EVENT_SOURCES =
    ClassSet(OBJECT_NODE, OBJECT_CONTAINER, OBJECT_CLUSTER, OBJECT_BUSINESSSERVICE, OBJECT_COLLECTOR, OBJECT_CIRCUIT, OBJECT_MOBILEDEVICE,
             OBJECT_RACK, OBJECT_ACCESSPOINT, OBJECT_CHASSIS, OBJECT_SENSOR, OBJECT_CLOUDDOMAIN, OBJECT_RESOURCE, OBJECT_TRAFFICOBSERVER,
             OBJECT_OBSERVATIONPOINT, OBJECT_FACILITY, OBJECT_POWERDOMAIN, OBJECT_COOLINGZONE, OBJECT_ROOM);

// The last comparison matches the rule's wish with the setting: with zoning off, an OFF rule gives
// false == false and applies, while an ON rule gives true == false and does not.
bool RuleApplies(const ParentRule &rule, int parentClass, bool zoning)
{
   if (rule.parentClass != parentClass)
      return false;
   return (rule.zoning == Zoning::ANY) || ((rule.zoning == Zoning::ON) == zoning);
}

bool IsBuiltInParentClass(int childClass, int parentClass)
{
   bool zoning = IsServerFlagSet(AF_ENABLE_ZONING);
   for (const ParentRule &rule : PARENT_RULES)
   {
      // A row that does not fit does not end the search, since OBJECT_NETWORK has two rows:
      // subnets are allowed under it with zoning off, zones with zoning on.
      if (RuleApplies(rule, parentClass, zoning) && InClassSet(rule.children, childClass))
         return true;
   }
   return false;
}

// Logs the refusal and hands the code back, so that a check can log and return in one statement.
uint32_t RejectDeletion(const NetObj &object, uint32_t rcc)
{
   ovlog_debug_tag(L"obj.lifecycle", 5, L"ValidateObjectDeletion: deletion of %ls %ls [%u] rejected (RCC=%u)", object.getObjectClassNameW(),
                   object.getName(), object.getId(), rcc);
   return rcc;
}

bool IsLinkedAsset(const NetObj &object)
{
   // A linked object id of 0 stands for no link.
   return object.getLinkedObjectId() != 0;
}
} // namespace

// Modules are asked only after the table has said no, so a module can add a pairing but cannot
// forbid one that the table allows.
bool IsValidParentClass(int childClass, int parentClass)
{
   if (IsBuiltInParentClass(childClass, parentClass))
      return true;
   // Modules are not called once shutdown has begun; from then on the table alone decides.
   if (IsServerFlagSet(AF_SHUTDOWN))
      return false;
   return ForEachModuleEntry(&OVMODULE::pfIsValidParentClass,
                             [childClass, parentClass](const OVMODULE &, auto accepts) { return accepts(childClass, parentClass); });
}

// The checks run from general to specific: the class pairing, then loops, then the object's own
// validateParent, whose code is returned unchanged. That last call can thus rely on a permitted
// pairing and on a parent that is not the object itself.
uint32_t ValidateObjectBinding(const NetObj &object, const NetObj &parent)
{
   if (!IsValidParentClass(object.getObjectClass(), parent.getObjectClass()))
      return RCC_INCOMPATIBLE_OPERATION;
   // Binding an object to itself or below its own child would close a cycle in the tree. If A is
   // the parent of B, binding A under B returns RCC_OBJECT_LOOP.
   if ((parent.getId() == object.getId()) || object.isChild(parent.getId()))
      return RCC_OBJECT_LOOP;
   return object.validateParent(parent);
}

uint32_t ValidateObjectDeletion(const NetObj &object)
{
   // Objects with ids 0 to 9 can never be deleted, whatever their class; 10 is the first id that
   // passes.
   if (object.getId() < 10)
      return RejectDeletion(object, RCC_ACCESS_DENIED);
   if ((object.getObjectClass() == OBJECT_ZONE) && (object.getChildrenCount(-1) > 0))
      return RejectDeletion(object, RCC_ZONE_NOT_EMPTY);
   // The setting is read only for an object that has a link. It defaults to false, so a linked
   // asset must be unlinked first unless the configuration allows otherwise.
   if (IsLinkedAsset(object) && !ConfigReadBoolean(L"Objects.Assets.AllowDeleteIfLinked", false))
      return RejectDeletion(object, RCC_ASSET_IS_LINKED);
   return RCC_SUCCESS;
}

// Gives false for a number outside the known classes as well, through the range check in
// InClassSet.
bool IsValidAssetLinkTargetClass(int objectClass)
{
   return InClassSet(ASSET_LINK_TARGETS, objectClass);
}

bool IsEventSource(int objectClass)
{
   return InClassSet(EVENT_SOURCES, objectClass);
}
