// The type and command of agent packages, which major 39 adds at its level
// 15 and major 40 repeats for databases that lack that level. The packages
// already stored are agent installers.
#include "shared-routines.h"
#include "step-helpers.h"

bool AddAgentPackageTypeAndCommand()
{
   return RunStepBatch(L"ALTER TABLE agent_pkg ADD pkg_type varchar(15)\n"
                       L"ALTER TABLE agent_pkg ADD command varchar(255)\n"
                       L"UPDATE agent_pkg SET pkg_type='agent-installer'\n");
}
