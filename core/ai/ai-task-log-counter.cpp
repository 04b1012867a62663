#include "ovcore-ai-task-counter.h"
#include "ovcore-configvars.h"

int64_t GetLastAITaskLogRecordId()
{
   return ConfigReadInt64(L"AITask.LastLogRecordId", 0);
}
