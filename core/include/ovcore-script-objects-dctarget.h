// The script class "DataCollectionTarget", between "NetObj" and the classes
// of every object that collects data (nodes, access points, chassis,
// sensors, ...). It applies and removes templates, creates, finds and
// deletes DCIs, pushes values into push items, reads internal metrics and
// switches status polling, configuration polling and data collection; its
// one attribute is "templates".
//
// Thread-safety: one instance shared by every VM, as all script classes.
#pragma once

#include "ovcore-script-objects-netobj.h"

class OVSL_DCTargetClass : public OVSL_NetObjClass
{
 public:
   OVSL_DCTargetClass();

   OVSL_Value *getAttr(OVSL_Object *object, const OVSL_Identifier &name) override;
};

extern OVSL_DCTargetClass g_ovslDCTargetClass;
