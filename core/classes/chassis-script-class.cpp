// The script class "Chassis", which so far answers what "DataCollectionTarget" answers.
#include "ovcore-classes-chassis-script.h"

OVSL_ChassisClass g_ovslChassisClass;

OVSL_ChassisClass::OVSL_ChassisClass()
{
   setName(L"Chassis");
}
