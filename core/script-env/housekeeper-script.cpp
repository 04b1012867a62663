#include "ovcore-script-env-housekeeper.h"

ServerScriptOutcome RunHousekeeperScript(const char *, String *message)
{
   *message = L"script engine is not available in this build";
   return ServerScriptOutcome::COMPILE_FAILED;
}
