// The script classes "DataPoint" and "ScoredDciValue": one stored value of an item each, with its
// timestamp and, for the second, its anomaly score.
#include "ovcore-script-env-dci.h"
#include "ovcore-script-env-scored-dci-value.h"

#include <ovsl-vm.h>
#include <ovstring.h>

// Makes and reads two small kinds of script object, each owning a heap-allocated struct. A Create
// function allocates the struct and passes it to the VM with the address of its class object,
// getAttr reads it through that class's table, and onObjectDelete frees it. The struct type must
// agree in all of these places, because getData() carries no type.
OVSL_DataPointClass g_ovslDataPointClass;
OVSL_ScoredDciValueClass g_ovslScoredDciValueClass;

namespace
{
struct DataPoint
{
   int64_t timestamp;
   // Kept as text and handed to the VM as text, whereas ScoredDciValue is built from a number.
   String value;
};


const OVSL_AttributeReader<DataPoint> s_dataPointAttributes[] = {
    {"timestamp", [](const DataPoint &p, OVSL_VM *vm) { return vm->createValue(p.timestamp); }},
    {"value", [](const DataPoint &p, OVSL_VM *vm) { return vm->createValue(p.value.cstr()); }},
};

const OVSL_AttributeReader<ScoredDciValue> s_scoredValueAttributes[] = {
    {"score", [](const ScoredDciValue &v, OVSL_VM *vm) { return vm->createValue(v.score); }},
    {"timestamp", [](const ScoredDciValue &v, OVSL_VM *vm) { return vm->createValue(v.timestamp); }},
    {"value", [](const ScoredDciValue &v, OVSL_VM *vm) { return vm->createValue(v.value); }},
};
} // namespace

OVSL_DataPointClass::OVSL_DataPointClass()
{
   setName(L"DataPoint");
}

OVSL_Value *OVSL_DataPointClass::getAttr(OVSL_Object *object, const OVSL_Identifier &name)
{
   return getTableAttribute(object, name, s_dataPointAttributes);
}

void OVSL_DataPointClass::onObjectDelete(OVSL_Object *object)
{
   delete static_cast<DataPoint *>(object->getData());
}

OVSL_ScoredDciValueClass::OVSL_ScoredDciValueClass()
{
   setName(L"ScoredDciValue");
}

OVSL_Value *OVSL_ScoredDciValueClass::getAttr(OVSL_Object *object, const OVSL_Identifier &name)
{
   return getTableAttribute(object, name, s_scoredValueAttributes);
}

void OVSL_ScoredDciValueClass::onObjectDelete(OVSL_Object *object)
{
   delete static_cast<ScoredDciValue *>(object->getData());
}

OVSL_Value *CreateDataPointScriptObject(OVSL_VM *vm, int64_t timestamp, const wchar_t *value)
{
   return vm->createObjectValue(&g_ovslDataPointClass, new DataPoint{timestamp, String(value)});
}

OVSL_Value *CreateScoredDciValueScriptObject(OVSL_VM *vm, int64_t timestamp, double value, double score)
{
   // Value and score are both double, so swapping them here would still compile; the order has to
   // follow the struct's fields.
   return vm->createObjectValue(&g_ovslScoredDciValueClass, new ScoredDciValue{timestamp, value, score});
}
