// The script class "DCI": scripts see a data collection item through the
// item's descriptor, a snapshot taken when the script object was made, so a
// later change of the item is not seen and no script touches the live item.
//
// Thread-safety: one class instance shared by every VM; each script object
// holds its own reference to an immutable descriptor.
#pragma once

#include <ovsl-object.h>

#include <memory>

class DCObjectInfo;
class OVSL_Value;
class OVSL_VM;

class OVSL_DCIClass : public OVSL_Class
{
 public:
   OVSL_DCIClass();

   OVSL_Value *getAttr(OVSL_Object *object, const OVSL_Identifier &name) override;
   void onObjectDelete(OVSL_Object *object) override;
};

extern OVSL_DCIClass g_ovslDCIClass;

// A new object value of class "DCI" owned by the VM.
OVSL_Value *CreateDCIScriptObject(OVSL_VM *vm, const std::shared_ptr<DCObjectInfo> &dci);
