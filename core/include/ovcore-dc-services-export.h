// Export of collected data to files that a client downloads later: the
// request as a client sends it, the description of each exported metric,
// the background task that writes the data file, and the registry of
// exports by task id that the download reads.
//
// The task writes one CSV file ("object id,DCI id,timestamp,value", or
// "metric,timestamp,value" with the metric's position in the list when the
// request asks for anonymised data) into the folder it is given, created
// exclusively with mode 0600 under the name "export-<task id>.csv", so that
// no request text reaches the path and a start of the server removes it. The values themselves are read by the
// caller's reader, which reaches the objects and items. Events are not
// exported yet: an export never has an event file.
//
// Thread-safety: the registry takes its own lock; a request and a metric
// description are plain values.
#pragma once

#include <ovstring.h>
#include <ovstrlist.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class BackgroundTask;
class OVCPMessage;
class ThreadPool;

// Request flags (VID_FLAGS).
#define DATA_EXPORT_ANONYMIZE 0x01
#define DATA_EXPORT_INCLUDE_EVENTS 0x04

// Which file of an export a download asks for (VID_EXPORT_FILE_TYPE).
#define DATA_EXPORT_FILE_DATA 0
#define DATA_EXPORT_FILE_EVENTS 1

struct DataExportRequest
{
   static constexpr int32_t MAX_TAG_PATTERNS = 1024;
   static constexpr int32_t MAX_EXPLICIT_DCIS = 65536;

   explicit DataExportRequest(const OVCPMessage &msg);

   uint32_t rootObjectId;
   StringList tagPatterns;
   std::vector<std::pair<uint32_t, uint32_t>> explicitDcis; // object id, DCI id
   int64_t timeFrom;                                        // milliseconds since 1970
   int64_t timeTo;
   int16_t tier;
   int16_t selector;
   bool anonymize;
   bool includeEvents;
};

struct DataExportMetricInfo
{
   static constexpr uint32_t FIELD_COUNT = 10;

   uint32_t ownerId;
   uint32_t dciId;
   String ownerName;
   String dciName;
   String description;
   String unitName;
   int16_t dataType;
   int16_t tier;

   // Owner id, DCI id, the four texts, data type and tier from baseId on.
   void fillMessage(OVCPMessage *msg, uint32_t baseId) const;
};

struct DataExportInfo
{
   uint32_t ownerUserId = 0;
   String dataFile;  // empty until the task has written it
   String eventFile; // always empty: events are not exported yet
   int32_t metricCount = 0;
   int64_t recordCount = 0;
   int64_t eventCount = 0;
};

struct DataExportSample
{
   int64_t timestamp; // milliseconds since 1970
   String value;
};

// The metric's values from..to (ms), in any order; false when they cannot be read.
typedef std::function<bool(const DataExportMetricInfo &, int64_t, int64_t, std::vector<DataExportSample> *)> DataExportReader;

struct DataExportJob
{
   ThreadPool *pool;
   String folder;
   std::vector<DataExportMetricInfo> metrics;
   DataExportReader reader;
};

// <data folder>/export.
String GetDataExportDirectory();

// Starts the background task "DCI data export" for the user; null when it cannot be queued.
std::shared_ptr<BackgroundTask> StartDataExport(const DataExportRequest &request, uint32_t userId, DataExportJob job);
// False when no export has that task id.
bool GetDataExportInfo(uint64_t taskId, DataExportInfo *info);
// Once every file of the export was fetched, the export and its files are removed.
void MarkDataExportFileDownloaded(uint64_t taskId, int fileType);
