// The server's own health as metrics of its local management node: every
// name beginning "Server." that data collection items with the internal
// source may ask for (active alarms, sessions, pollers, queues, thread
// pools, database queries, cluster state ...). Values are read from their
// sources at the time of the request; nothing is cached here.
//
// Thread-safety: any thread; takes no lock of its own, each source takes its
// own.
#pragma once

#include "ovcore-datacoll-error.h"

#include <cstddef>

// The value of the metric (name compared without regard to case) as text in
// buffer, whose size in characters bounds every value written; a value that
// does not fit gives DCE_COLLECTION_ERROR rather than a cut number. Texts
// are cut at 255 characters.
int GetLocalManagementServerMetric(const wchar_t *metric, wchar_t *buffer, size_t size);
