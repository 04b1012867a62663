// The script class "DowntimeInfo" and an object's downtime as scripts read it.
#include "ovcore-objects-downtime.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-script-objects-downtime.h"
#include "record-class.h"

#include <ovsl-array.h>
#include <ovsl-vm.h>

#include <memory>

namespace
{
// Turns the downtime records calculated for an object and a period into a script array of
// DowntimeInfo objects. The records are wrapped by s_downtimeInfoClass, whose table answers the
// attribute reads.
const OVSL_AttributeReader<DowntimeInfo> s_downtimeAttributes[] = {
    {"object",
     [](const DowntimeInfo &d, OVSL_VM *vm)
     {
        // The record holds just the id, so the object is looked up at each read and is null once
        // it is gone.
        std::shared_ptr<NetObj> object = FindObjectById(d.objectId);
        return (object != nullptr) ? object->createOVSLObject(vm) : vm->createValue();
     }},
    {"objectId", [](const DowntimeInfo &d, OVSL_VM *vm) { return vm->createValue(d.objectId); }},
    {"totalDowntime", [](const DowntimeInfo &d, OVSL_VM *vm) { return vm->createValue(d.totalDowntime); }},
    {"uptimePercentage", [](const DowntimeInfo &d, OVSL_VM *vm) { return vm->createValue(d.uptimePercentage); }},
};

OVSL_RecordClass s_downtimeInfoClass(L"DowntimeInfo", s_downtimeAttributes);
} // namespace

OVSL_Value *CalculateDowntimeForOVSL(uint32_t objectId, uint32_t from, uint32_t to, const wchar_t *tag, OVSL_VM *vm)
{
   // The unique_ptr frees the calculated list on both return paths.
   std::unique_ptr<StructArray<DowntimeInfo>> records(CalculateDowntime(objectId, from, to, tag));
   // A missing list and an empty one both give null, so a script must test for null before it
   // walks the array.
   if ((records == nullptr) || (records->size() == 0))
      return vm->createValue();
   auto array = new OVSL_Array(vm);
   for (int i = 0; i < records->size(); i++)
      array->append(s_downtimeInfoClass.create(vm, *records->get(i)));
   return vm->createValue(array);
}
