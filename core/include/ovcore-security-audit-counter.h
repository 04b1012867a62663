// The audit log's record counter: every record takes the next value. It
// starts at 0 and InitAuditLog moves it past the saved "LastAuditRecordId",
// past the table's highest record id, and then by the high-availability
// record id gap, so the two servers of a cluster never hand out one id
// twice. The kernel saves it as "LastAuditRecordId" at shutdown.
//
// Thread-safety: any thread; the counter is one atomic integer.
#pragma once

#include <cstdint>

int32_t GetLastAuditRecordId();
// Hands the counter to the kernel's saved counters (ovcore-kernel-ids.h).
void RegisterAuditRecordIdCounter();
