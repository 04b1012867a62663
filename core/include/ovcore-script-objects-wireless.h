// The script classes "AccessPoint" and "WirelessDomain". So far the access
// point answers what the "DataCollectionTarget" class answers (its radios and stations
// come with the script bindings); the wireless domain adds the access point
// counts of its last configuration poll: "apCountUp",
// "apCountUnprovisioned", "apCountDown" and "apCountUnknown".
//
// Thread-safety: one instance of each shared by every VM, as all script
// classes.
#pragma once

#include "ovcore-script-objects-dctarget.h"

class OVSL_AccessPointClass : public OVSL_DCTargetClass
{
 public:
   OVSL_AccessPointClass();
};

class OVSL_WirelessDomainClass : public OVSL_NetObjClass
{
 public:
   OVSL_WirelessDomainClass();

   OVSL_Value *getAttr(OVSL_Object *object, const OVSL_Identifier &name) override;
};

extern OVSL_AccessPointClass g_ovslAccessPointClass;
extern OVSL_WirelessDomainClass g_ovslWirelessDomainClass;
