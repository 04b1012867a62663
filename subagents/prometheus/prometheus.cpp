// prometheus.ovs: the subagent's descriptor, init and shutdown.
#include "prometheus.h"

#include <ovversion.h>
#include <ovconfig.h>
#include <ovlog.h>
#include <ovsubagent.h>
#include <ovunicode.h>

namespace
{
// Ties the subagent to its host: a static descriptor names the init and shutdown functions and the
// tables of parameters, lists and tables with their handlers. Init loads the configuration before
// it starts anything that produces samples, and shutdown goes the other way round. That order
// matters because the mappings and targets are read without a lock while the receiver and scrapers
// run. Configured strings are converted to UTF-8 and cut to 255 bytes before they reach the HTTP
// server.
std::string Utf8Of(const wchar_t *text)
{
   char *utf8 = UTF8StringFromWideString(text);
   std::string result(utf8);
   MemFree(utf8);
   if (result.size() > 255)
      result.resize(255);
   return result;
}

bool InitPrometheusSubagent(Config *config)
{
   LoadMetricMappings(config);
   LoadScrapeTargets(config);
   // With the receiver disabled, its port, endpoint and address are not read and init goes
   // straight on to the scrapers.
   if (config->getValueAsBoolean(L"/Prometheus/EnableReceiver", true))
   {
      uint16_t port = static_cast<uint16_t>(config->getValueAsUInt(L"/Prometheus/Port", 9090));
      if (port == 0)
      {
         ovlog_write_tag(OVLOG_ERROR, PROMETHEUS_DEBUG_TAG, L"Port not configured");
         return false;
      }
      std::string endpoint = Utf8Of(config->getValue(L"/Prometheus/Endpoint", L"/api/v1/write"));
      // The default is loopback, so senders on other hosts reach the receiver only once an address
      // is configured.
      std::string address = Utf8Of(config->getValue(L"/Prometheus/Address", L"127.0.0.1"));
      // A failed start fails the whole init, before any scraper is started.
      if (!StartHttpServer(address.c_str(), port, endpoint.c_str()))
         return false;
      ovlog_debug_tag(PROMETHEUS_DEBUG_TAG, 1, L"Prometheus remote write receiver initialized at http://%hs:%d%hs", address.c_str(),
                      port, endpoint.c_str());
   }
   StartScrapers();
   ovlog_debug_tag(PROMETHEUS_DEBUG_TAG, 1, L"Prometheus subagent initialized");
   return true;
}

void ShutdownPrometheusSubagent()
{
   // Both sources of samples are stopped before the targets and mappings they use are freed.
   StopHttpServer();
   StopScrapers();
   ClearScrapeTargets();
   ClearMetricMappings();
   ovlog_debug_tag(PROMETHEUS_DEBUG_TAG, 1, L"Prometheus subagent shutdown");
}

// Fields are positional. The three Target rows share one handler and differ in the third field: T,
// C or S.
SubagentParameter s_parameters[] = {
   { L"Prometheus.LabelValue(*)", LabelValueHandler, nullptr, SUBAGENT_DT_STRING, L"Prometheus: value of label of metric {instance}", nullptr },
   { L"Prometheus.Target.LastScrapeTime(*)", TargetInfoHandler, L"T", SUBAGENT_DT_UINT64,
     L"Prometheus: timestamp of last scrape of target {instance}", nullptr },
   { L"Prometheus.Target.SampleCount(*)", TargetInfoHandler, L"C", SUBAGENT_DT_UINT32,
     L"Prometheus: number of samples in last successful scrape of target {instance}", nullptr },
   { L"Prometheus.Target.Status(*)", TargetInfoHandler, L"S", SUBAGENT_DT_INT32, L"Prometheus: status of last scrape of target {instance}",
     nullptr },
   { L"Prometheus.Value(*)", MetricValueHandler, nullptr, SUBAGENT_DT_FLOAT, L"Prometheus: value of metric {instance}", nullptr },
};

SubagentList s_lists[] = {
   { L"Prometheus.LabelValues(*)", LabelValuesHandler, nullptr, L"", nullptr },
   { L"Prometheus.Targets", TargetListHandler, nullptr, L"", nullptr },
};

SubagentTable s_tables[] = {
   { L"Prometheus.Series(*)", SeriesTableHandler, nullptr, L"LABELS", L"Prometheus: time series of metric", {} },
   { L"Prometheus.Targets", TargetTableHandler, nullptr, L"NAME", L"Prometheus: configured scrape targets", {} },
};

// The counts are computed from the arrays, so a new row above needs no change here. The order of
// the fields must match SubagentDescriptor.
SubagentDescriptor s_descriptor = {
   SUBAGENT_MAGIC, L"PROMETHEUS", ORVANE_VERSION_STRING, InitPrometheusSubagent, ShutdownPrometheusSubagent, nullptr, {},
   sizeof(s_parameters) / sizeof(s_parameters[0]), s_parameters,
   sizeof(s_lists) / sizeof(s_lists[0]), s_lists,
   sizeof(s_tables) / sizeof(s_tables[0]), s_tables,
   0, nullptr, 0, nullptr, {},
};
} // namespace

DECLARE_SUBAGENT_ENTRY_POINT(s_descriptor)
