// The script classes "TrafficObserver" and "ObservationPoint": after what
// the "DataCollectionTarget" class answers, an observer's connector,
// analyser, discovery, linked node, zone and observation points, and a
// point's identity at the provider, networks, sampling, state, observer
// and zones. Nothing can be set and neither has methods of its own.
//
// Thread-safety: one instance of each shared by every VM, as all script
// classes.
#pragma once

#include "ovcore-script-objects-dctarget.h"

class OVSL_TrafficObserverClass : public OVSL_DCTargetClass
{
 public:
   OVSL_TrafficObserverClass();

   OVSL_Value *getAttr(OVSL_Object *object, const OVSL_Identifier &name) override;
};

class OVSL_ObservationPointClass : public OVSL_DCTargetClass
{
 public:
   OVSL_ObservationPointClass();

   OVSL_Value *getAttr(OVSL_Object *object, const OVSL_Identifier &name) override;
};

extern OVSL_TrafficObserverClass g_ovslTrafficObserverClass;
extern OVSL_ObservationPointClass g_ovslObservationPointClass;
