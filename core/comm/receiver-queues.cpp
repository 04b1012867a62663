#include "ovcore-comm-queues.h"

int64_t GetWindowsEventProcessorQueueSize()
{
   return -1;
}

int64_t GetWindowsEventWriterQueueSize()
{
   return -1;
}
