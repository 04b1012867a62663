// The AI task log's record counter, read from where the kernel last saved it.
#include "ovcore-ai-task-counter.h"
#include "ovcore-kernel-configvars.h"

int64_t GetLastAITaskLogRecordId()
{
   return ConfigReadInt64(L"AITask.LastLogRecordId", 0);
}
