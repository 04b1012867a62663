// The script classes "PowerDomain", "Room" and "Rack" of the plant inside a
// facility: besides what "DataCollectionTarget" answers, their own settings
// and, for a rack, its room as the script may read it. Power domains and
// rooms offer their create methods and the automatic binding of filter 0
// with its three attributes, changed under the modify right with an audit
// record; racks have no methods of their own. Nothing is written through
// attributes.
//
// Thread-safety: one instance of each shared by every VM, as all script
// classes.
#pragma once

#include "ovcore-classes-autobind-script.h"
#include "ovcore-script-objects-dctarget.h"

class OVSL_PowerDomainClass : public OVSL_AutoBindTargetClass<OVSL_DCTargetClass>
{
 public:
   OVSL_PowerDomainClass();

   OVSL_Value *getAttr(OVSL_Object *object, const OVSL_Identifier &name) override;
};

class OVSL_RoomClass : public OVSL_AutoBindTargetClass<OVSL_DCTargetClass>
{
 public:
   OVSL_RoomClass();

   OVSL_Value *getAttr(OVSL_Object *object, const OVSL_Identifier &name) override;
};

class OVSL_RackClass : public OVSL_DCTargetClass
{
 public:
   OVSL_RackClass();

   OVSL_Value *getAttr(OVSL_Object *object, const OVSL_Identifier &name) override;
};

extern OVSL_PowerDomainClass g_ovslPowerDomainClass;
extern OVSL_RoomClass g_ovslRoomClass;
extern OVSL_RackClass g_ovslRackClass;
