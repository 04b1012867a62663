// The asset change log's record counter, saved by the kernel as
// "LastAssetChangeLogRecordId". Until changes are logged it stands where the
// last saved value left it.
//
// Thread-safety: any thread.
#pragma once

#include <cstdint>

int64_t GetLastAssetChangeLogRecordId();
