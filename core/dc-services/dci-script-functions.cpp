// The data collection function set of server scripts, registered into an
// environment; its handlers and table belong to data collection.
#include "ovcore-dc-services-script-functions.h"

#include <ovsl-environment.h>

void RegisterDCIScriptFunctions(OVSL_Environment *environment)
{
   size_t count;
   const OVSL_ExtFunction *functions = DCIScriptFunctions(&count);
   environment->registerFunctionSet(count, functions);
}
