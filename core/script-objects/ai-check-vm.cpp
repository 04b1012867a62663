// Prepares the VM of an AI operator's standing check: the bound object's
// globals, or a null "$object", and the owner's rights, only the owner's
// read access for a script the model wrote.
#include "ovcore-ai-checks.h"
#include "ovcore-script-objects-security.h"
#include "ovcore-script-objects-vm.h"

#include <ovsl-vm.h>

namespace
{
const OVSL_Identifier s_checkObjectName("$object");

void PrepareAICheckVM(OVSL_VM *vm, const std::shared_ptr<NetObj> &object, uint32_t userId, AICheckRights rights)
{
   if (object != nullptr)
      SetupServerScriptVM(vm, object, std::shared_ptr<DCObjectInfo>());
   else
      vm->setGlobalVariable(s_checkObjectName, vm->createValue());
   if (rights == AICheckRights::OWNER_READ_ONLY)
      vm->setSecurityContext(new OVSL_UserReadOnlySecurityContext(userId));
   else
      vm->setSecurityContext(new OVSL_UserSecurityContext(userId));
}

[[maybe_unused]] const bool s_preparerSet = (SetAICheckVMPreparer(PrepareAICheckVM), true);
} // namespace
