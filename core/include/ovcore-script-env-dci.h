// The script objects of data collection items as the layers below data
// collection make and read them: a "DCI" object of a descriptor or of an
// owner's item, and the descriptor a "DCI" object holds. Data collection
// defines the class (ovcore-datacoll-dci-script.h) and installs the makers
// at start-up; until then they answer null. "DataPoint" and
// "ScoredDciValue" objects carry one stored value each, with its timestamp
// and, for the second, its anomaly score.
//
// Thread-safety: the makers are installed on the start-up thread before
// any script runs; one class instance is shared by every VM, and each
// script object holds its own record.
#pragma once

#include <ovsl-object.h>

#include <cstdint>
#include <memory>

class DCObjectInfo;
class OVSL_Value;
class OVSL_VM;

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

extern OVSL_DataPointClass g_ovslDataPointClass;
extern OVSL_ScoredDciValueClass g_ovslScoredDciValueClass;

struct DCIScriptObjectMakers
{
   OVSL_Value *(*create)(OVSL_VM *vm, const std::shared_ptr<DCObjectInfo> &dci);
   OVSL_Value *(*forItem)(OVSL_VM *vm, uint32_t ownerId, uint32_t dciId);
   const DCObjectInfo *(*descriptor)(const OVSL_Value *value);
};

void SetDCIScriptObjectMakers(const DCIScriptObjectMakers &makers);

// A new object value of class "DCI" owned by the VM.
OVSL_Value *CreateDCIScriptObject(OVSL_VM *vm, const std::shared_ptr<DCObjectInfo> &dci);
// The "DCI" object of the item on the object, as the script's user may see
// both; null when either is missing or refused, or the object is no data
// collection target.
OVSL_Value *DCObjectForOVSL(OVSL_VM *vm, uint32_t ownerId, uint32_t dciId);
// The descriptor a "DCI" object value holds; null for any other value.
const DCObjectInfo *DCIScriptObjectDescriptor(const OVSL_Value *value);

// A new "DataPoint" object: a stored value and its timestamp (ms).
OVSL_Value *CreateDataPointScriptObject(OVSL_VM *vm, int64_t timestamp, const wchar_t *value);
// A new "ScoredDciValue" object: a value, its timestamp (ms) and score.
OVSL_Value *CreateScoredDciValueScriptObject(OVSL_VM *vm, int64_t timestamp, double value, double score);
