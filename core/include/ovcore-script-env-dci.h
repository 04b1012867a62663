// The script class "DCI": scripts see a data collection item through the
// item's descriptor, a snapshot taken when the script object was made, so a
// later change of the item is not seen in its settings. Its values and
// methods find the live item again by owner and identifier, as the
// script's user, and read only what that user may read of the owner. Data
// collection, which owns the descriptor, defines the class, its attributes
// and methods (core/datacoll/dci-script-class.cpp,
// core/datacoll/dci-script-methods.cpp).
// "DataPoint" and "ScoredDciValue" objects carry one stored value each,
// with its timestamp and, for the second, its anomaly score.
//
// Thread-safety: one class instance shared by every VM; each script object
// holds its own reference to an immutable descriptor or its own record.
#pragma once

#include <ovsl-object.h>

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

class OVSL_DataPointClass : public OVSL_Class
{
 public:
   OVSL_DataPointClass();

   OVSL_Value *getAttr(OVSL_Object *object, const OVSL_Identifier &name) override;
   void onObjectDelete(OVSL_Object *object) override;
};

class OVSL_ScoredDciValueClass : public OVSL_Class
{
 public:
   OVSL_ScoredDciValueClass();

   OVSL_Value *getAttr(OVSL_Object *object, const OVSL_Identifier &name) override;
   void onObjectDelete(OVSL_Object *object) override;
};

extern OVSL_DCIClass g_ovslDCIClass;
extern OVSL_DataPointClass g_ovslDataPointClass;
extern OVSL_ScoredDciValueClass g_ovslScoredDciValueClass;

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

// A new object value of class "DCI" owned by the VM.
OVSL_Value *CreateDCIScriptObject(OVSL_VM *vm, const std::shared_ptr<DCObjectInfo> &dci);
// The descriptor a "DCI" object value holds; null for any other value.
const DCObjectInfo *DCIScriptObjectDescriptor(const OVSL_Value *value);
// A new "DataPoint" object: a stored value and its timestamp (ms).
OVSL_Value *CreateDataPointScriptObject(OVSL_VM *vm, int64_t timestamp, const wchar_t *value);
// A new "ScoredDciValue" object: a value, its timestamp (ms) and score.
OVSL_Value *CreateScoredDciValueScriptObject(OVSL_VM *vm, int64_t timestamp, double value, double score);
