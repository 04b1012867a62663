// The audit log's record counter, saved by the kernel as "LastAuditRecordId".
// Until audit records are written it stands where the last saved value left
// it.
//
// Thread-safety: any thread.
#pragma once

#include <cstdint>

int32_t GetLastAuditRecordId();
