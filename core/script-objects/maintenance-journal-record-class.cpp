// The script class "MaintenanceJournalRecord" and the journal of an object as scripts read it.
#include "ovcore-script-objects-maintenance-journal.h"

#include "ovcore-config-tools-maintenance-journal.h"

#include <ovsl-array.h>
#include <ovsl-vm.h>
#include <ovstring.h>

OVSL_MaintenanceJournalRecordClass g_ovslMaintenanceJournalRecordClass;

using Record = MaintenanceJournalRecord;

static const OVSL_AttributeReader<Record> s_recordAttributes[] = {
    {"authorId", [](const Record &r, OVSL_VM *vm) { return vm->createValue(r.author); }},
    {"creationTime", [](const Record &r, OVSL_VM *vm) { return vm->createValue(static_cast<int64_t>(r.creationTime)); }},
    {"description", [](const Record &r, OVSL_VM *vm) { return vm->createValue(r.description.cstr()); }},
    {"editorId", [](const Record &r, OVSL_VM *vm) { return vm->createValue(r.lastEditedBy); }},
    {"modificationTime", [](const Record &r, OVSL_VM *vm) { return vm->createValue(static_cast<int64_t>(r.modificationTime)); }},
    {"objectId", [](const Record &r, OVSL_VM *vm) { return vm->createValue(r.objectId); }},
};

OVSL_MaintenanceJournalRecordClass::OVSL_MaintenanceJournalRecordClass()
{
   setName(L"MaintenanceJournalRecord");
}

OVSL_Value *OVSL_MaintenanceJournalRecordClass::getAttr(OVSL_Object *object, const OVSL_Identifier &name)
{
   return getTableAttribute(object, name, s_recordAttributes);
}

void OVSL_MaintenanceJournalRecordClass::onObjectDelete(OVSL_Object *object)
{
   delete static_cast<Record *>(object->getData());
}

void OVSL_MaintenanceJournalRecordClass::toString(StringBuffer *buffer, OVSL_Object *object)
{
   const Record &r = *static_cast<Record *>(object->getData());
   buffer->append(L"MaintenanceJournalRecord { authorId=").append(r.author);
   buffer->append(L", creationTime=").append(r.creationTime);
   buffer->append(L", editorId=").append(r.lastEditedBy);
   buffer->append(L", modificationTime=").append(r.modificationTime);
   buffer->append(L", objectId=").append(r.objectId);
   buffer->append(L", description=\"").append(r.description).append(L"\" }");
}

OVSL_Value *ReadMaintenanceJournalForOVSL(uint32_t objectId, OVSL_VM *vm, int64_t start, int64_t end)
{
   std::vector<Record> records;
   if (!ReadMaintenanceJournalRecords({objectId}, 0, start, end, &records))
      return vm->createValue();
   auto array = new OVSL_Array(vm);
   for (Record &record : records)
      array->append(vm->createObjectValue(&g_ovslMaintenanceJournalRecordClass, new Record(std::move(record))));
   return vm->createValue(array);
}
