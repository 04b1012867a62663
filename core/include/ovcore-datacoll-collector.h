// The data collector: the item poller ("ItemPoller") wakes every second and
// has every data collection target queue its due items on the "DATACOLL"
// pool; a worker collects each item's value from its origin on the object
// that collects it (the owner or a source node that trusts the owner) and
// hands the value or the failure to the item.
//
// Thread-safety: the pool is created and destroyed by the collector's start
// and stop; everything else runs on any thread.
#pragma once

#include "ovcore-datacoll-error.h"

#include <ovthreadpool.h>

#include <memory>

class DataCollectionTarget;
class DCItem;
class DCObject;
class DCTable;
class Table;

// A single value is collected into a text of this many characters.
constexpr size_t DCI_VALUE_BUFFER_SIZE = 256;

extern ThreadPool *g_dataCollectorThreadPool;

// One due item, marked busy by its queueing: collects it and clears the
// busy flag, whatever happened.
void DataCollector(const std::shared_ptr<DCObject> &item);
// DataCollector as the function of a pool call whose object is the item.
void CollectQueuedItem(const std::shared_ptr<void> &item);

// The object the item's values are read from: the owner, or the source
// node the owner names when that node may collect for it (the chassis's
// controller, or a node that trusts the owner); null when it may not.
std::shared_ptr<DataCollectionTarget> FindItemSource(const std::shared_ptr<DataCollectionTarget> &owner, DCObject *item);
// Reads one value of the item from the collecting object by the item's
// origin into buffer (DCI_VALUE_BUFFER_SIZE characters).
DataCollectionError CollectMetricValue(DataCollectionTarget *source, DCItem *item, wchar_t *buffer);
// One table read by the table item's origin, its columns brought in line
// with the item's definitions; empty unless *error is DCE_SUCCESS.
std::shared_ptr<Table> CollectTableValue(DataCollectionTarget *source, DCTable *item, DataCollectionError *error);
