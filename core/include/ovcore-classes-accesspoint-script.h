// The script class "AccessPoint" of access points: besides what
// "DataCollectionTarget" answers, its state, index, controller, wireless
// domain, wired peer, inventory texts, radios ("RadioInterface" records)
// and associated stations ("WirelessStation" records). Every object it
// leads to is shown only when the script may read it; while the server
// checks trusted objects, a peer is shown only when it trusts the access
// point's controller node.
//
// Thread-safety: one instance shared by every VM, as all script classes.
#pragma once

#include "ovcore-script-objects-dctarget.h"

class OVSL_AccessPointClass : public OVSL_DCTargetClass
{
 public:
   OVSL_AccessPointClass();

   OVSL_Value *getAttr(OVSL_Object *object, const OVSL_Identifier &name) override;
};

extern OVSL_AccessPointClass g_ovslAccessPointClass;
