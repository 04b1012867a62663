// The AI task execution log's record counter, saved by the kernel as
// "AITask.LastLogRecordId". Until tasks run it stands where the last saved
// value left it.
//
// Thread-safety: any thread.
#pragma once

#include <cstdint>

int64_t GetLastAITaskLogRecordId();
