// Stopping every script virtual machine the server runs.
#include "ovcore-script-env.h"

#include <ovsl-vm.h>

void StopAllScriptVMs()
{
   OVSL_VM::stopAll();
}
