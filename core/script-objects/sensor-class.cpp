// The script class "Sensor", which so far answers what "NetObj" answers.
#include "ovcore-script-objects-sensor.h"

OVSL_SensorClass g_ovslSensorClass;

OVSL_SensorClass::OVSL_SensorClass()
{
   setName(L"Sensor");
}
