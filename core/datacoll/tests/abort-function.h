// The script function abortRun(), which ends a run as aborted; a module
// placeholder adds it to every server script environment:
//   g_moduleList.addPlaceholder()->pfOVSLServerEnvConfig = AddAbortFunction;
#pragma once

#include <ovcore-script-env-server.h>

#include <ovsl-errors.h>

inline int F_abortRun(int, OVSL_Value **, OVSL_Value **, OVSL_VM *)
{
   return OVSL_ERR_EXECUTION_ABORTED;
}

inline void AddAbortFunction(OVSL_ServerEnv *env)
{
   static const OVSL_ExtFunction abortFunction[] = {{"abortRun", F_abortRun, 0, false}};
   env->registerFunctionSet(1, abortFunction);
}
