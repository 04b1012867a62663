// The script class "DCI": scripts see a data collection item through the
// item's descriptor, a snapshot taken when the script object was made, so a
// later change of the item is not seen in its settings. Its values and
// methods find the live item again by owner and identifier, as the
// script's user, and read only what that user may read of the owner.
//
// Thread-safety: one class instance shared by every VM; each script object
// holds its own reference to an immutable descriptor.
#pragma once

#include "ovcore-script-env-dci.h"

#include <ovsl-object.h>

#include <cstddef>
#include <cstdint>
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

struct DCIScriptMethod
{
   const char *name;
   OVSL_ExtMethodHandler handler;
   int32_t argc; // -1: the handler checks the count
};

// The methods of "DCI"; a constant table, so the class may read it while
// it is constructed.
const DCIScriptMethod *DCIScriptMethods(size_t *count);
// The live item's last raw or processed value; null when the item is gone
// or the script may not read its owner, and with currentOnly also when the
// item is not active or its last collection failed.
OVSL_Value *LiveDCIValueForOVSL(const std::shared_ptr<DCObjectInfo> &dci, bool raw, bool currentOnly, OVSL_VM *vm);

// Installs the makers of "DCI" objects for the layers below
// (SetDCIScriptObjectMakers).
void InstallDCIScriptObjectMakers();
