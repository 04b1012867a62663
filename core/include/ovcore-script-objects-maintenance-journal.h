// The script class "MaintenanceJournalRecord": one entry of an object's
// maintenance journal as scripts read it (authorId, creationTime,
// description, editorId, modificationTime, objectId; the record id stays
// inside), from a copy the script object owns.
//
// Thread-safety: one instance shared by every VM, as all script classes.
#pragma once

#include <ovsl-object.h>

#include <cstdint>

class OVSL_Value;
class OVSL_VM;

class OVSL_MaintenanceJournalRecordClass : public OVSL_Class
{
 public:
   OVSL_MaintenanceJournalRecordClass();

   OVSL_Value *getAttr(OVSL_Object *object, const OVSL_Identifier &name) override;
   void onObjectDelete(OVSL_Object *object) override;
   // "MaintenanceJournalRecord { authorId=..., creationTime=..., editorId=...,
   // modificationTime=..., objectId=..., description=\"...\" }"
   void toString(StringBuffer *buffer, OVSL_Object *object) override;
};

extern OVSL_MaintenanceJournalRecordClass g_ovslMaintenanceJournalRecordClass;

// The object's entries created within [start, end] (0: open), newest first,
// as an array of "MaintenanceJournalRecord" objects; null when the journal
// cannot be read.
OVSL_Value *ReadMaintenanceJournalForOVSL(uint32_t objectId, OVSL_VM *vm, int64_t start, int64_t end);
