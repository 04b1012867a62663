// The AI task execution log's record counter, saved by the kernel as
// "AITask.LastLogRecordId"; it starts above the log's largest record id.
//
// Thread-safety: any thread.
#pragma once

#include <cstdint>

int64_t GetLastAITaskLogRecordId();
// Hands the counter to the kernel's saved counters (ovcore-kernel-ids.h).
void RegisterAITaskLogIdCounter();
