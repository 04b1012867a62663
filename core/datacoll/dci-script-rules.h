// What the script methods and functions that make items and push values
// share: origins and data types by code or name, how a polling interval
// and a retention text become an item's
// schedule and retention types (an empty text is the server's default, "0"
// the default schedule or no storage, anything else a custom setting), and
// which items take pushed values.
#pragma once

#include "ovcore-datacoll-item.h"

#include <ovsl-value.h>
#include <ovsrv-dci-types.h>
#include <ovstring.h>
#include <ovtext.h>

#include <cwchar>
#include <memory>

// An origin as a whole number below limit or as the name of one of those
// origins (letter case ignored); -1 for neither.
inline int ScriptOriginOf(OVSL_Value *value, int limit)
{
   if (value->isInteger())
   {
      int64_t code = value->getValueAsInt64();
      return ((code >= 0) && (code < limit)) ? static_cast<int>(code) : -1;
   }
   for (int origin = 0; origin < limit; origin++)
   {
      if (wcscasecmp(DCObject::getDataProviderName(origin), value->getValueAsCString()) == 0)
         return origin;
   }
   return -1;
}

// A data type as a whole number up to DCI_DATA_TYPE_COUNTER64 or as its
// name; -1 for neither.
inline int ScriptDataTypeOf(OVSL_Value *value)
{
   if (!value->isInteger())
      return CodeFromText(value->getValueAsCString(), g_dciDataTypeNames, -1);
   int64_t code = value->getValueAsInt64();
   return ((code >= 0) && (code <= DCI_DATA_TYPE_COUNTER64)) ? static_cast<int>(code) : -1;
}

inline int PollingScheduleOf(const wchar_t *interval)
{
   String text = String(interval).trimmed();
   return (!text.isEmpty() && (text != L"0")) ? DCI_SCHEDULE_CUSTOM : DCI_SCHEDULE_DEFAULT;
}

inline int RetentionTypeOf(const wchar_t *retention)
{
   String text = String(retention).trimmed();
   if (text.isEmpty())
      return DCI_RETENTION_DEFAULT;
   return (text == L"0") ? DCI_RETENTION_NONE : DCI_RETENTION_CUSTOM;
}

inline bool IsPushable(const std::shared_ptr<DCObject> &dci)
{
   return (dci != nullptr) && (dci->getType() == DCO_TYPE_ITEM) &&
          ((dci->getOrigin() == DCI_ORIGIN_PUSH) || (dci->getOrigin() == DCI_ORIGIN_OTLP));
}
