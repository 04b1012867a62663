// The script classes of the infrastructure tree's structure: "ServiceRoot"
// (its root), "Container" and "Collector". All three offer the create
// methods of the tree's gathering objects; containers and collectors also
// switch the automatic binding of filter 0 and set its script, under the
// modify right and with an audit record, and read its three attributes.
// Nothing is written through attributes.
//
// Thread-safety: one instance of each shared by every VM, as all script
// classes.
#pragma once

#include "ovcore-classes-autobind-script.h"
#include "ovcore-script-objects-dctarget.h"
#include "ovcore-script-objects-netobj.h"

class OVSL_ServiceRootClass : public OVSL_NetObjClass
{
 public:
   OVSL_ServiceRootClass();
};

// Its audit records name the methods "Container::setAutoBindMode" and
// "Container::setAutoBindScript".
class OVSL_ContainerClass : public OVSL_AutoBindTargetClass<OVSL_NetObjClass>
{
 public:
   OVSL_ContainerClass();

   OVSL_Value *getAttr(OVSL_Object *object, const OVSL_Identifier &name) override;
};

// Its audit records name the methods without a class.
class OVSL_CollectorClass : public OVSL_AutoBindTargetClass<OVSL_DCTargetClass>
{
 public:
   OVSL_CollectorClass();

   OVSL_Value *getAttr(OVSL_Object *object, const OVSL_Identifier &name) override;
};

extern OVSL_ServiceRootClass g_ovslServiceRootClass;
extern OVSL_ContainerClass g_ovslContainerClass;
extern OVSL_CollectorClass g_ovslCollectorClass;
