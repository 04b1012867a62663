#include "ovcore-script-objects.h"

void LoadScripts() {}

void ValidateScripts() {}

void ExecuteStartupScripts() {}
