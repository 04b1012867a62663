// The script class "Circuit" of circuits: besides what "DataCollectionTarget" answers,
// the circuit's member interfaces and its filter 0 with its two flags.
// Nothing of a circuit is written through it.
//
// Thread-safety: one instance shared by every VM, as all script classes.
#pragma once

#include "ovcore-script-objects-dctarget.h"

class OVSL_CircuitClass : public OVSL_DCTargetClass
{
 public:
   OVSL_CircuitClass();

   OVSL_Value *getAttr(OVSL_Object *object, const OVSL_Identifier &name) override;
};

extern OVSL_CircuitClass g_ovslCircuitClass;
