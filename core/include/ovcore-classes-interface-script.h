// The script class "Interface" of interface objects: besides what "NetObj"
// answers, the interface's user flags and expected state, and the methods
// that set and clear its peer, switch its status polls, its topology and
// ICMP inclusion, set its expected state and poll count, and wake the host
// behind it. The methods change the interface only when the VM's security
// context grants the modify right on it (wakeUp: the control right); a
// refused call changes nothing and returns false.
//
// Thread-safety: one instance shared by every VM, as all script classes.
#pragma once

#include "ovcore-script-objects-netobj.h"

class OVSL_InterfaceClass : public OVSL_NetObjClass
{
 public:
   OVSL_InterfaceClass();

   OVSL_Value *getAttr(OVSL_Object *object, const OVSL_Identifier &name) override;
};

extern OVSL_InterfaceClass g_ovslInterfaceClass;

// The expected state a script value names: a whole number 0 (up), 1 (down)
// or 2 (ignore), or one of the texts "UP", "DOWN" and "IGNORE" in any case;
// -1 for anything else.
int ExpectedInterfaceStateOf(OVSL_Value *value);

// The name of an expected state: "UP", "DOWN", "IGNORE", "UNKNOWN" for 3.
const wchar_t *ExpectedInterfaceStateName(int state);
