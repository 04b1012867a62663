// Export of collected data to ZIP archives that the user who asked for
// them downloads later: the request as a client or the web API gives it,
// the preview row of each exported metric, and the registry of exports by
// background task id with the rules that remove their files: the first
// of the last needed download, one hour after the task ended, or the next
// start of the server.
//
// The task that writes the archive reaches objects, items and events, so
// it lives in a layer above this one and is handed in through
// SetDataExportRunner; this layer runs it behind a start gate on the
// "MAIN" pool and deletes what a failed run left.
//
// Thread-safety: the registry takes its own lock, held only for lookups
// and copies; a request and a metric row are plain values.
#pragma once

#include <ovstring.h>
#include <ovstrlist.h>

#include <cstdint>
#include <memory>
#include <vector>

class BackgroundTask;
class OVCPMessage;
typedef struct json_t json_t;

// Request flags (VID_FLAGS): the mapping is kept only for an anonymised export.
#define DATA_EXPORT_ANONYMIZE 0x01
#define DATA_EXPORT_KEEP_MAPPING 0x02
#define DATA_EXPORT_INCLUDE_EVENTS 0x04

// Which file of an export a download asks for (VID_EXPORT_FILE_TYPE);
// every other value names the archive.
#define DATA_EXPORT_FILE_ARCHIVE 0
#define DATA_EXPORT_FILE_MAPPING 1

// How long the files of a finished export are kept for download.
#define DATA_EXPORT_RETENTION_MS 3600000

struct DataExportRequest
{
   static constexpr int32_t MAX_TAG_PATTERNS = 1024;
   static constexpr int32_t MAX_EXPLICIT_DCIS = 65536;

   DataExportRequest() = default;
   // Counts clamped to the limits above; nothing else is checked.
   explicit DataExportRequest(const OVCPMessage &msg);

   uint32_t rootObjectId = 0;
   StringList tagPatterns;
   std::vector<uint64_t> dciList; // (DCI id << 32) | owner id, in request order
   int64_t timeFrom = 0;          // milliseconds since 1970
   int64_t timeTo = 0;            // inclusive
   int32_t tier = 1;              // DciTier
   int32_t format = 0;            // 0: CSV files in a ZIP archive
   bool anonymize = false;
   bool keepMapping = false;
   bool includeEvents = false;
};

struct DataExportMetricInfo
{
   // Fields one preview row takes in a message.
   static constexpr uint32_t FIELD_COUNT = 10;

   uint32_t ownerId = 0;
   uint32_t dciId = 0;
   String tag;
   String name;
   String description;
   String unit;
   int32_t origin = 0;
   int32_t dataType = 0; // the transformed type, or the collected one when that is "null"
   int32_t tier = 1;     // the tier the export uses, never auto

   // Owner and DCI ids, the four texts, origin, data type and tier from baseId on.
   void fillMessage(OVCPMessage *msg, uint32_t baseId) const;
   // A new object; absent texts are JSON null, codes are names.
   json_t *toJson() const;
};

struct DataExportInfo
{
   uint32_t userId = 0;
   String fileName;        // the archive; empty until the task succeeded, and after a failure
   String mappingFileName; // empty when no mapping file was kept
   int32_t metricCount = 0;
   int32_t skippedCount = 0;
   int64_t sampleCount = 0;
   int64_t eventCount = 0;
   bool fileDownloaded = false;
   bool mappingDownloaded = false;
};

// "raw", "hourly" or "daily"; every code but 2 and 3 is raw.
const char *DataExportTierName(int32_t tier);
// The origin and data type names of the export files; empty for unknown codes.
const wchar_t *DataExportOriginName(int32_t origin);
const char *DataExportDataTypeName(int32_t dataType);

// Writes the archive (and the mapping file) of the request, setting the
// record's file names and counts as it goes; false after task->failure.
typedef bool (*DataExportRunner)(const DataExportRequest &request, DataExportInfo *record, BackgroundTask *task);
// Set once by the layer that writes archives, before any export starts.
void SetDataExportRunner(DataExportRunner runner);

// <data folder>/export.
String GetDataExportDirectory();

// Starts the background task "DCI data export" on the "MAIN" pool and
// registers the export; null (nothing registered) when it cannot be made.
std::shared_ptr<BackgroundTask> StartDataExport(const DataExportRequest &request, uint32_t userId);
// A copy of the record without the download flags; false when no export has that task id.
bool GetDataExportInfo(uint64_t taskId, DataExportInfo *info);
// Once the archive and a kept mapping file were each delivered, the export and its files go.
void MarkDataExportFileDownloaded(uint64_t taskId, int32_t fileType);
// Takes the export out of the registry and deletes its files; unknown ids are ignored.
void RemoveDataExport(uint64_t taskId);
