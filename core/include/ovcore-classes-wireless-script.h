// The script classes "WirelessDomain" and "RadioInterface". The wireless
// domain adds the access point counts of its last configuration poll
// ("apCountUp", "apCountUnprovisioned", "apCountDown" and
// "apCountUnknown") to what "NetObj" answers; a radio interface is a
// read-only record of one radio of an access point, on its own copy, so it
// keeps its values when the access point's radio list changes.
//
// Thread-safety: one instance of each shared by every VM, as all script
// classes; a radio interface object belongs to the VM that made it.
#pragma once

#include "ovcore-script-objects-netobj.h"

struct RadioInterfaceInfo;

class OVSL_WirelessDomainClass : public OVSL_NetObjClass
{
 public:
   OVSL_WirelessDomainClass();

   OVSL_Value *getAttr(OVSL_Object *object, const OVSL_Identifier &name) override;
};

extern OVSL_WirelessDomainClass g_ovslWirelessDomainClass;

// A new "RadioInterface" object value owned by the VM, on a copy of the radio.
OVSL_Value *CreateRadioInterfaceScriptObject(OVSL_VM *vm, const RadioInterfaceInfo &radio);
