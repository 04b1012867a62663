// A script's request for the path from a node to another node.
#include "ovcore-script-objects-helpers.h"

#include "netobj-methods.h"
#include "ovcore-script-objects-inventory.h"
#include "ovcore-topology-paths.h"

#include <ovsl-errors.h>
#include <ovsl-vm.h>

// Resolves the argument to a node, checks that the script may read it and only then runs the
// supplied trace. A wrong argument is a script error, while a refused right or an absent path
// gives a null value with success.
int TraceNetworkPathFromScript(const NetworkPathTrace &trace, OVSL_VM *vm, OVSL_Value *argument, OVSL_Value **result)
{
   std::shared_ptr<NetObj> destination;
   int rc = MonitoredObjectArgument(argument, L"Node", &destination);
   if (rc != OVSL_ERR_SUCCESS)
      return rc;
   if (!IsAllowed(vm, OBJECT_ACCESS_READ, *destination))
   {
      *result = vm->createValue();
      return OVSL_ERR_SUCCESS;
   }
   std::shared_ptr<NetworkPath> path = trace(destination);
   *result = (path != nullptr) ? CreateNetworkPathScriptObject(vm, path) : vm->createValue();
   return OVSL_ERR_SUCCESS;
}
