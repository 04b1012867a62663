// The script classes "CloudDomain" and "Resource". So far they answer what
// the "DataCollectionTarget" class answers; their own attributes come with the script
// bindings.
//
// Thread-safety: one instance of each shared by every VM, as all script
// classes.
#pragma once

#include "ovcore-script-objects-dctarget.h"

class OVSL_CloudDomainClass : public OVSL_DCTargetClass
{
 public:
   OVSL_CloudDomainClass();
};

class OVSL_ResourceClass : public OVSL_DCTargetClass
{
 public:
   OVSL_ResourceClass();
};

extern OVSL_CloudDomainClass g_ovslCloudDomainClass;
extern OVSL_ResourceClass g_ovslResourceClass;
