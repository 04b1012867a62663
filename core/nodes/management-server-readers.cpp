// The readers of the server's own metrics and queues that the management
// node answers with, as the composition root installed them.
#include "ovcore-datacoll-error.h"
#include "ovcore-nodes-server-readers.h"

static ManagementServerReaders s_readers = {nullptr, nullptr};

void SetManagementServerReaders(ManagementServerReaders readers)
{
   s_readers = readers;
}

int ReadManagementServerMetric(const wchar_t *name, wchar_t *buffer, size_t size)
{
   return (s_readers.metric != nullptr) ? s_readers.metric(name, buffer, size) : DCE_NOT_SUPPORTED;
}

void FillManagementServerQueues(Table *table)
{
   if (s_readers.queues != nullptr)
      s_readers.queues(table);
}
