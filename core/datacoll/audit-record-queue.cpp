// The audit log lies below the background database writer, so the writer
// hands it its queue as the library loads, before any record is written.
#include <ovcore-datacoll-writer.h>
#include <ovcore-security-audit.h>

static const bool s_auditRecordQueueSet = (SetAuditRecordQueue(QueueSQLRequest), true);
