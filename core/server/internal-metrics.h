// Inside of the internal server metrics: the value writers every handler
// shares and the handler families, each in its own file.
//
// A handler gets the whole metric name (patterns read their arguments from
// it), the caller's buffer and its size in characters, and returns a data
// collection result code.
#pragma once

#include <ovcore-server-internal-metrics.h>

#include <cstdint>

typedef int (*InternalMetricHandler)(const wchar_t *metric, wchar_t *buffer, size_t size);

// Writers: DCE_SUCCESS, or DCE_COLLECTION_ERROR (buffer emptied) when the
// value does not fit the buffer.
int SetMetricValue(wchar_t *buffer, size_t size, uint64_t value);
int SetMetricValue(wchar_t *buffer, size_t size, int64_t value);
int SetMetricValue(wchar_t *buffer, size_t size, uint32_t value);
int SetMetricValue(wchar_t *buffer, size_t size, int32_t value);
int SetMetricFlag(wchar_t *buffer, size_t size, bool value);
// Cut at 255 characters and at the buffer; never fails.
int SetMetricText(wchar_t *buffer, size_t size, const wchar_t *text);

// Argument index (1-based) of the metric name, cut to the buffer; false when
// the name has no such argument.
bool GetMetricArgument(const wchar_t *metric, int index, wchar_t *buffer, size_t size);

// Names beginning "Server.HA.": cluster state, DCE_NOT_SUPPORTED outside
// cluster mode.
int GetClusterMetric(const wchar_t *metric, wchar_t *buffer, size_t size);

struct InternalMetric
{
   const wchar_t *name; // whole name, or a pattern ending in "(*)"
   InternalMetricHandler handler;
};

// The families in the order the names are tested; each table ends with a
// null name.
extern const InternalMetric g_serverActivityMetrics[]; // alarms .. file handles
extern const InternalMetric g_serverResourceMetrics[]; // heap .. uptime
