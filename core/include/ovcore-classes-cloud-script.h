// The script classes "CloudDomain" and "Resource": after what the
// "DataCollectionTarget" class answers, a domain's connector, discovery
// outcome and removal rules, and a resource's identity at the provider,
// type, region, states, tags, linked node (only when the script may read
// it) and its domain's connector. Nothing can be set and neither has
// methods of its own.
//
// Thread-safety: one instance of each shared by every VM, as all script
// classes.
#pragma once

#include "ovcore-script-objects-dctarget.h"

class OVSL_CloudDomainClass : public OVSL_DCTargetClass
{
 public:
   OVSL_CloudDomainClass();

   OVSL_Value *getAttr(OVSL_Object *object, const OVSL_Identifier &name) override;
};

class OVSL_ResourceClass : public OVSL_DCTargetClass
{
 public:
   OVSL_ResourceClass();

   OVSL_Value *getAttr(OVSL_Object *object, const OVSL_Identifier &name) override;
};

extern OVSL_CloudDomainClass g_ovslCloudDomainClass;
extern OVSL_ResourceClass g_ovslResourceClass;
