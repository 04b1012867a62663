// What the server's own management node answers of the server: the
// "Server.*" internal metrics and the table of its work queues. Both are
// read by the composition root above, which installs its readers at
// start-up; until then the metrics are not supported and the table is empty.
//
// Thread-safety: install once at start-up, before data collection starts;
// the readers are then called from any thread.
#pragma once

#include <cstddef>

class Table;

struct ManagementServerReaders
{
   // A data collection result code, the value as text in buffer (size in
   // characters).
   int (*metric)(const wchar_t *name, wchar_t *buffer, size_t size);
   void (*queues)(Table *table);
};

void SetManagementServerReaders(ManagementServerReaders readers);

int ReadManagementServerMetric(const wchar_t *name, wchar_t *buffer, size_t size);
void FillManagementServerQueues(Table *table);
