// The script class "Interface" of interface objects: besides what "NetObj"
// answers, the interface's user flags and expected state, and the methods
// that clear its peer and set its expected state. The methods change the
// interface only when the VM's security context grants the modify right
// on it; a refused call changes nothing.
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
