// The script class "Chassis", which so far answers what "DataCollectionTarget" answers.
#include "ovcore-script-objects-plant.h"

OVSL_ChassisClass g_ovslChassisClass;

OVSL_ChassisClass::OVSL_ChassisClass()
{
   setName(L"Chassis");
}
