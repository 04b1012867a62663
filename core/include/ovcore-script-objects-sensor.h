// The script class "Sensor" of sensor objects. So far it answers what the
// "DataCollectionTarget" class answers; the sensor's own attributes come with the script
// bindings.
//
// Thread-safety: one instance shared by every VM, as all script classes.
#pragma once

#include "ovcore-script-objects-dctarget.h"

class OVSL_SensorClass : public OVSL_DCTargetClass
{
 public:
   OVSL_SensorClass();
};

extern OVSL_SensorClass g_ovslSensorClass;
