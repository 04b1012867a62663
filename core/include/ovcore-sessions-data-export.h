// What a data export selects and writes, for the client sessions and the
// web API: the items of a request that the user may export (explicit ones
// or those whose system tag matches under a root), each with the tier the
// export reads, and the task that writes the archive. They live above the
// registry (ovcore-dc-services-export.h) because they reach objects, items
// and events; the archive writer is handed to the registry at load.
//
// Thread-safety: any thread; objects and items are read under their own locks.
#pragma once

#include "ovcore-dc-services-export.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class BackgroundTask;
class DataCollectionTarget;
class DCObject;

struct ExportSelectionEntry
{
   std::shared_ptr<DataCollectionTarget> owner;
   std::shared_ptr<DCObject> dci;
   int32_t tier = 1;
   std::string metricId; // set by the metric catalog
};

// Appends the exportable items, sorted by owner id then DCI id, and adds
// the rejected ones (missing, unreadable, tables, strings) to *rejected.
void SelectExportMetrics(const DataExportRequest &request, uint32_t userId, std::vector<ExportSelectionEntry> *entries,
                         uint32_t *rejected);
// The tier the export reads for each entry (never auto).
void ResolveExportTiers(const DataExportRequest &request, std::vector<ExportSelectionEntry> *entries);
// The preview: what an export of the request would hold, in its order.
void ResolveDataExportSelection(const DataExportRequest &request, uint32_t userId, std::vector<DataExportMetricInfo> &metrics,
                                uint32_t *rejected);
// The archive writer the registry runs (set at load).
bool RunDataExport(const DataExportRequest &request, DataExportInfo *record, BackgroundTask *task);
