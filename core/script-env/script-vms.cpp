#include "ovcore-script-env.h"

#include <ovsl-vm.h>

void StopAllScriptVMs()
{
   OVSL_VM::stopAll();
}
