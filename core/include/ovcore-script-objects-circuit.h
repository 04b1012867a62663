// The script class "Circuit" of circuits: besides what "NetObj" answers,
// the circuit's member interfaces and its filter 0 with its two flags.
// Nothing of a circuit is written through it.
//
// Thread-safety: one instance shared by every VM, as all script classes.
#pragma once

#include "ovcore-script-objects-netobj.h"

class OVSL_CircuitClass : public OVSL_NetObjClass
{
 public:
   OVSL_CircuitClass();

   OVSL_Value *getAttr(OVSL_Object *object, const OVSL_Identifier &name) override;
};

extern OVSL_CircuitClass g_ovslCircuitClass;
