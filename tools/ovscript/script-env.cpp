#include "script-env.h"

// ORDER: the functions keep the order in which the host documents them.
static const OVSL_ExtFunction s_osFunctions[] = {
   {"Execute", nullptr, 1, false},
   {"GetCurrentDirectory", nullptr, 0, false},
   {"SetCurrentDirectory", nullptr, 1, false},
};

static const OVSL_ExtModule s_hostModules[] = {
   {"OS", static_cast<int32_t>(sizeof(s_osFunctions) / sizeof(s_osFunctions[0])), s_osFunctions},
};

OVSL_ExternalScriptEnv::OVSL_ExternalScriptEnv()
{
   registerIOFunctions();
   registerModuleSet(sizeof(s_hostModules) / sizeof(s_hostModules[0]), s_hostModules);
}
