// Batches of queued values held by the thread that queues them.
#include "db-writer-internal.h"

// Initial-exec, as every value queued reads it: the library is loaded with
// the program.
[[gnu::tls_model("initial-exec")]] static thread_local int s_batchDepth = 0;

QueuedValueBatch::QueuedValueBatch()
{
   s_batchDepth++;
}

QueuedValueBatch::~QueuedValueBatch()
{
   if (--s_batchDepth > 0)
      return;
   HandOverHeldIData();
   HandOverHeldRawData();
}

bool IsHoldingQueuedValues()
{
   return s_batchDepth > 0;
}
