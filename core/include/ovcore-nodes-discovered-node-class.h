// The script classes through which the "DiscoveryFilter" hook sees a
// discovered device: "DiscoveredNode" over the device data of stage 1 and
// "DiscoveredInterface" over one interface it reported.
//
// Ownership: objects point to data they do not own; the discovered-address
// record keeps it alive for the script run, which the objects do not
// outlive. Thread-safety: one filter script runs at a time, so the lazy
// host-name lookup needs no lock.
#pragma once

#include "ovcore-topology-discovery-records.h"

#include <ovsl-object.h>

class OVSL_DiscoveredNodeClass : public OVSL_Class
{
 public:
   OVSL_DiscoveredNodeClass();
   OVSL_Value *getAttr(OVSL_Object *object, const OVSL_Identifier &name) override;
   OVSL_Value *createObject(OVSL_VM *vm, DiscoveryFilterData *data);
};

class OVSL_DiscoveredInterfaceClass : public OVSL_Class
{
 public:
   OVSL_DiscoveredInterfaceClass();
   OVSL_Value *getAttr(OVSL_Object *object, const OVSL_Identifier &name) override;
};

extern OVSL_DiscoveredNodeClass g_ovslDiscoveredNodeClass;
extern OVSL_DiscoveredInterfaceClass g_ovslDiscoveredInterfaceClass;
