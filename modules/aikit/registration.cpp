// The one place that lists the module's skills for registration.
#include "registration.h"

void RegisterAIKitFunctions()
{
   RegisterAlarmFunctions();
}
