// Tables a target may have beside its value tables (older layouts and
// aggregates), each known by the runtime flag its load sets when it finds
// the table; a deletion drops the ones flagged.
#pragma once

#include <cstdint>

struct TargetOptionalTable
{
   const wchar_t *nameFormat;
   uint32_t runtimeFlag;
   // Logged when the load finds the table; none for the aggregates.
   const wchar_t *foundMessage;
};

extern const TargetOptionalTable g_targetOptionalTables[4];
