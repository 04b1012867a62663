// What scripts see of cloud domains and their resources.
#include "ovcore-classes-clouddomain.h"
#include "ovcore-classes-resource.h"
#include "ovcore-script-objects-cloud.h"

#include <ovsl-vm.h>

OVSL_Value *CloudDomain::createOVSLObject(OVSL_VM *vm)
{
   return vm->createObjectValue(&g_ovslCloudDomainClass, new std::shared_ptr<NetObj>(self()));
}

OVSL_Value *Resource::createOVSLObject(OVSL_VM *vm)
{
   return vm->createObjectValue(&g_ovslResourceClass, new std::shared_ptr<NetObj>(self()));
}
