// The script class "DowntimeInfo": one object's downtime within a time
// range (object, objectId, totalDowntime, uptimePercentage), from a copy
// the script object owns; a snapshot that does not follow the downtime log.
//
// Thread-safety: one instance shared by every VM, as all script classes.
#pragma once

#include <cstdint>

class OVSL_Value;
class OVSL_VM;

// The downtime of the object (or of each member of a container) under the
// tag within [from, to] as an array of "DowntimeInfo" objects; null when
// nothing was down in the range.
OVSL_Value *CalculateDowntimeForOVSL(uint32_t objectId, uint32_t from, uint32_t to, const wchar_t *tag, OVSL_VM *vm);
