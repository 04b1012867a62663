// The script class "Sensor" of sensor objects: besides what
// "DataCollectionTarget" answers, its device class, gateway node (shown
// only when the script may read it, by identifier always), capabilities,
// Modbus unit, device address and inventory texts.
//
// Thread-safety: one instance shared by every VM, as all script classes.
#pragma once

#include "ovcore-script-objects-dctarget.h"

class OVSL_SensorClass : public OVSL_DCTargetClass
{
 public:
   OVSL_SensorClass();

   OVSL_Value *getAttr(OVSL_Object *object, const OVSL_Identifier &name) override;
};

extern OVSL_SensorClass g_ovslSensorClass;
