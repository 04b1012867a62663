// What scripts see of cloud domains and their resources: the script classes "CloudDomain" and
// "Resource", whose linked node reaches a script only when it may read it.
#include "ovcore-classes-clouddomain.h"
#include "ovcore-classes-cloud-script.h"
#include "ovcore-classes-resource.h"
#include "ovcore-objects-classes.h"
#include "ovcore-objects-script-read.h"

#include <ovsl-hashmap.h>
#include <ovsl-vm.h>
#include <ovstrmap.h>

#include <memory>
#include <string>

OVSL_CloudDomainClass g_ovslCloudDomainClass;
OVSL_ResourceClass g_ovslResourceClass;

namespace
{
using Object = std::shared_ptr<NetObj>;

const CloudDomain &DomainOf(const Object &object)
{
   return static_cast<const CloudDomain &>(*object);
}

const Resource &ResourceOf(const Object &object)
{
   return static_cast<const Resource &>(*object);
}

const OVSL_AttributeReader<Object> s_domainAttributes[] = {
    {"connectorName", [](const Object &o, OVSL_VM *vm) { return vm->createValue(DomainOf(o).getConnectorName().cstr()); }},
    {"gracePeriod", [](const Object &o, OVSL_VM *vm) { return vm->createValue(DomainOf(o).getGracePeriod()); }},
    {"lastDiscoveryStatus",
     [](const Object &o, OVSL_VM *vm) { return vm->createValue(static_cast<int32_t>(DomainOf(o).getLastDiscoveryStatus())); }},
    {"lastDiscoveryTime",
     [](const Object &o, OVSL_VM *vm) { return vm->createValue(static_cast<int64_t>(DomainOf(o).getLastDiscoveryTime())); }},
    {"removalPolicy", [](const Object &o, OVSL_VM *vm) { return vm->createValue(static_cast<int32_t>(DomainOf(o).getRemovalPolicy())); }},
};

// Empty once the domain is gone: the strong reference is taken before the domain is locked.
OVSL_Value *DomainConnectorValue(const Object &o, OVSL_VM *vm)
{
   std::shared_ptr<CloudDomain> domain = ResourceOf(o).getOwnerDomain();
   return vm->createValue((domain != nullptr) ? domain->getConnectorName().cstr() : L"");
}

OVSL_Value *TagsValue(const Object &o, OVSL_VM *vm)
{
   StringMap tags = ResourceOf(o).getTags();
   return vm->createValue(new OVSL_HashMap(vm, &tags));
}

const OVSL_AttributeReader<Object> s_resourceAttributes[] = {
    {"accountId", [](const Object &o, OVSL_VM *vm) { return vm->createValue(ResourceOf(o).getAccountId().c_str()); }},
    {"cloudRegion", [](const Object &o, OVSL_VM *vm) { return vm->createValue(ResourceOf(o).getRegion().c_str()); }},
    {"connectorName", DomainConnectorValue},
    {"lastDiscoveryTime",
     [](const Object &o, OVSL_VM *vm) { return vm->createValue(static_cast<int64_t>(ResourceOf(o).getLastDiscoveryTime())); }},
    {"linkedNode", [](const Object &o, OVSL_VM *vm) { return ReadableObjectForOVSL(vm, ResourceOf(o).getLinkedNodeId(), OBJECT_NODE); }},
    {"linkedNodeId", [](const Object &o, OVSL_VM *vm) { return vm->createValue(ResourceOf(o).getLinkedNodeId()); }},
    {"providerState", [](const Object &o, OVSL_VM *vm) { return vm->createValue(ResourceOf(o).getProviderState().c_str()); }},
    {"resourceId", [](const Object &o, OVSL_VM *vm) { return vm->createValue(ResourceOf(o).getCloudResourceId().cstr()); }},
    {"resourceState", [](const Object &o, OVSL_VM *vm) { return vm->createValue(static_cast<int32_t>(ResourceOf(o).getState())); }},
    {"resourceType", [](const Object &o, OVSL_VM *vm) { return vm->createValue(ResourceOf(o).getResourceType().c_str()); }},
    {"tags", TagsValue},
};
} // namespace

OVSL_CloudDomainClass::OVSL_CloudDomainClass()
{
   setName(L"CloudDomain");
}

OVSL_Value *OVSL_CloudDomainClass::getAttr(OVSL_Object *object, const OVSL_Identifier &name)
{
   OVSL_Value *value = OVSL_DCTargetClass::getAttr(object, name);
   return (value != nullptr) ? value : getTableAttribute(object, name, s_domainAttributes);
}

OVSL_ResourceClass::OVSL_ResourceClass()
{
   setName(L"Resource");
}

OVSL_Value *OVSL_ResourceClass::getAttr(OVSL_Object *object, const OVSL_Identifier &name)
{
   OVSL_Value *value = OVSL_DCTargetClass::getAttr(object, name);
   return (value != nullptr) ? value : getTableAttribute(object, name, s_resourceAttributes);
}

OVSL_Value *CloudDomain::createOVSLObject(OVSL_VM *vm)
{
   return vm->createObjectValue(&g_ovslCloudDomainClass, new std::shared_ptr<NetObj>(self()));
}

OVSL_Value *Resource::createOVSLObject(OVSL_VM *vm)
{
   return vm->createObjectValue(&g_ovslResourceClass, new std::shared_ptr<NetObj>(self()));
}
