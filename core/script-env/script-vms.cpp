#include "ovcore-script-env.h"

void StopAllScriptVMs() {}
