// The asset change log's record counter, saved by the kernel as
// "LastAssetChangeLogRecordId". At activation it starts above both the
// saved value and the table's largest record, with the high-availability
// record gap added; each written record takes the next value.
//
// Thread-safety: any thread; the counter changes atomically.
#pragma once

#include <cstdint>

int64_t GetLastAssetChangeLogRecordId();
// Hands the counter to the kernel's saved counters (ovcore-kernel-ids.h).
void RegisterAssetChangeLogIdCounter();
// The next identifier to write a record under.
int64_t TakeNextAssetChangeLogRecordId();
// Run once at activation, before any change is logged.
void InitAssetChangeLogRecordId();
