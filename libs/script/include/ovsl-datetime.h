// The script class "DateTime": one point in time together with its
// broken-down calendar fields, in UTC or in the host's local time zone.
// Scripts read and change either side; a changed field marks the time stale
// until the next read recomputes it from the fields.
//
// Thread-safety: the singleton is shared by every VM; an object's data
// belongs to the thread of its VM.
#pragma once

#include "ovsl-object.h"
#include <ctime>

// The native data of a "DateTime" object, owned by the object.
struct OVSL_DateTime
{
   int64_t time;     // seconds since 1970-01-01 00:00:00 UTC
   bool utc;         // the fields are in UTC, else in local time
   bool timeCurrent; // false after a field was changed
   struct tm fields;

   // Fields of the time, in UTC or local time.
   OVSL_DateTime(int64_t time, bool utc);

   // The fields from the time. A time the calendar cannot express (or whose
   // year does not fit an int32) gives 1970-01-01 00:00:00.
   void updateFields();
   // The time from changed fields, then the fields again, which normalises
   // values out of range (minute 75, month -1).
   void updateTime();
   // A null or empty pattern is the default one; UTC objects show their
   // zone as "UTC" and "+0000".
   String format(const wchar_t *pattern);
};

class OVSL_DateTimeClass : public OVSL_Class
{
 public:
   OVSL_DateTimeClass();

   OVSL_Value *getAttr(OVSL_Object *object, const OVSL_Identifier &name) override;
   bool setAttr(OVSL_Object *object, const OVSL_Identifier &name, OVSL_Value *value) override;
   void onObjectDelete(OVSL_Object *object) override;
   void toString(StringBuffer *buffer, OVSL_Object *object) override;

   // A new "DateTime" object value of the VM for the time.
   static OVSL_Value *createValue(OVSL_VM *vm, int64_t time, bool utc);
};

extern OVSL_DateTimeClass g_ovslDateTimeClass;
