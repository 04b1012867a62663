// The installed function sets of server script environments.
#include "ovcore-script-objects-function-sets.h"

static ServerScriptFunctionSets s_sets;

void SetServerScriptFunctionSets(const ServerScriptFunctionSets &sets)
{
   s_sets = sets;
}

const ServerScriptFunctionSets &GetServerScriptFunctionSets()
{
   return s_sets;
}
