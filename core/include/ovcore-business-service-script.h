// The script classes "BusinessService" and "BusinessServiceCheck": after
// what "NetObj" answers, a service's state, prototype, instance and a
// snapshot of its checks; a check's identity, type, state, ticket, failure
// reason, description and the object and DCI it looks at, each only when
// the script may read it. Nothing can be set and neither has methods of
// its own.
//
// A check object holds its own reference to the check, so it answers
// after the service dropped the check.
//
// Thread-safety: one instance of each shared by every VM, as all script
// classes.
#pragma once

#include "ovcore-script-objects-netobj.h"

class OVSL_BusinessServiceClass : public OVSL_NetObjClass
{
 public:
   OVSL_BusinessServiceClass();

   OVSL_Value *getAttr(OVSL_Object *object, const OVSL_Identifier &name) override;
};

class OVSL_BusinessServiceCheckClass : public OVSL_Class
{
 public:
   OVSL_BusinessServiceCheckClass();

   OVSL_Value *getAttr(OVSL_Object *object, const OVSL_Identifier &name) override;
   void onObjectDelete(OVSL_Object *object) override;
};

extern OVSL_BusinessServiceClass g_ovslBusinessServiceClass;
extern OVSL_BusinessServiceCheckClass g_ovslBusinessServiceCheckClass;
