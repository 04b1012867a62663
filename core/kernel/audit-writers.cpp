// The audit log writers the security subsystem connected, empty before.
#include "ovcore-kernel-audit-writers.h"

static AuditLogWriters s_writers = {nullptr, nullptr, nullptr};

void ConnectAuditLogWriters(const AuditLogWriters &writers)
{
   s_writers = writers;
}

const AuditLogWriters &GetAuditLogWriters()
{
   return s_writers;
}
