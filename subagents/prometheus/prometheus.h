// The prometheus subagent's inner parts: the metric mappings that turn a
// sample into a pushed agent parameter, the remote-write body decoding, the
// exposition-format parser and the scrape targets.
//
// Thread-safety: the mappings and the target list are filled at init and
// only read afterwards, so PushMappedMetric and FindScrapeTarget take no
// lock; each target's mutex guards its samples, time and status.
#pragma once

#include <ovarray.h>
#include <ovmutex.h>
#include <ovstrlist.h>
#include <ovstring.h>
#include <ovthread.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class Config;
class ConfigEntry;
class StringList;
class Table;

#define PROMETHEUS_DEBUG_TAG L"prometheus"

struct MetricMapping
{
   String metricName;
   std::string metricNameUtf8;
   String parameterName;
   StringList argumentLabels;
   StringList valueLabels;
   bool useValue;
};

// A label's value of the current sample, or null when it has none.
typedef std::function<const char *(const char *labelName)> LabelLookup;

// Reads "/Prometheus/Metric"; malformed values are skipped with a warning.
void LoadMetricMappings(Config *config);
void ClearMetricMappings();
bool HasMetricMappings();
// The mapping that applies to the metric, or null.
const MetricMapping *FindMetricMapping(const char *metricName);
void PushMappedMetric(const char *metricName, double value, const LabelLookup &labels);
// Appends text as one metric argument, quoted when it holds characters of
// the argument syntax.
void AppendMetricArgument(std::wstring &target, const wchar_t *text);

// Bodies and their declared uncompressed length are bounded: past this a
// request is refused before any buffer grows to hold it.
#define REMOTE_WRITE_MAX_BODY_SIZE (static_cast<size_t>(32) * 1024 * 1024)
#define REMOTE_WRITE_MAX_UNCOMPRESSED_SIZE (static_cast<size_t>(128) * 1024 * 1024)

enum class RemoteWriteResult
{
   Processed,
   Malformed,
   TooLarge,
};
RemoteWriteResult ProcessRemoteWriteData(const uint8_t *body, size_t size);

bool StartHttpServer(const char *address, uint16_t port, const char *endpoint);
void StopHttpServer();

struct SampleLabel
{
   std::string name;
   std::string value;
};

struct MetricSample
{
   std::string name;
   std::vector<SampleLabel> labels;
   double value;

   const char *label(const char *labelName) const;
};

// Samples of the text exposition format; bad lines are skipped.
std::vector<MetricSample> ParseExpositionFormat(const char *text);

class ScrapeTarget
{
   String m_name;
   std::string m_url;
   uint32_t m_interval; // ms
   uint32_t m_timeout;  // ms
   std::string m_login;
   std::string m_password;
   std::string m_bearerToken;
   bool m_verifyCertificate;
   bool m_verifyHost;
   std::string m_caCertificate;

   Mutex m_mutex;
   std::shared_ptr<const std::vector<MetricSample>> m_samples;
   int64_t m_lastScrapeTime = 0;
   bool m_lastScrapeStatus = false;
   Condition m_stop{ true };
   THREAD m_thread = INVALID_THREAD_HANDLE;

   bool fetch(std::string *body);
   void run();

 public:
   ScrapeTarget(const wchar_t *name, const ConfigEntry &block);

   const wchar_t *name() const { return m_name.cstr(); }
   const std::string &url() const { return m_url; }
   uint32_t interval() const { return m_interval; }

   bool scrape();
   void start();
   void stop();

   struct State
   {
      std::shared_ptr<const std::vector<MetricSample>> samples;
      int64_t lastScrapeTime;
      bool lastScrapeStatus;
   };
   State state();
   // Samples that may be answered as current: none when the last attempt
   // failed or the stored ones are older than three intervals.
   std::shared_ptr<const std::vector<MetricSample>> currentSamples();
};

void LoadScrapeTargets(Config *config);
void StartScrapers();
void StopScrapers();
void ClearScrapeTargets();
const std::vector<std::unique_ptr<ScrapeTarget>> &ScrapeTargets();
ScrapeTarget *FindScrapeTarget(const wchar_t *name);

int32_t TargetInfoHandler(const wchar_t *metric, const wchar_t *argument, wchar_t *value, class CommSession *session);
int32_t MetricValueHandler(const wchar_t *metric, const wchar_t *argument, wchar_t *value, class CommSession *session);
int32_t LabelValueHandler(const wchar_t *metric, const wchar_t *argument, wchar_t *value, class CommSession *session);
int32_t TargetListHandler(const wchar_t *metric, const wchar_t *argument, StringList *value, class CommSession *session);
int32_t LabelValuesHandler(const wchar_t *metric, const wchar_t *argument, StringList *value, class CommSession *session);
int32_t TargetTableHandler(const wchar_t *metric, const wchar_t *argument, Table *value, class CommSession *session);
int32_t SeriesTableHandler(const wchar_t *metric, const wchar_t *argument, Table *value, class CommSession *session);
