// Metrics of what the server is doing: alarms, discovery, the AI assistant,
// agents, data collection, sessions, database traffic and event processing.
#include "internal-metrics.h"

#include <ovcore-ai-usage.h>
#include <ovcore-comm-traffic.h>
#include <ovcore-datacoll-queuing.h>
#include <ovcore-datacoll-statistics.h>
#include <ovcore-events-statistics.h>
#include <ovcore-security-certificate-expiry.h>
#include <ovcore-server-stats.h>
#include <ovcore-sessions-count.h>
#include <ovcore-topology-active-discovery.h>
#include <ovdb.h>

#include <cwchar>

// Answers queries for server activity metrics by mapping metric names to small handler functions
// of one common signature. A handler fetches the current figure from the subsystem that owns it
// and formats it into the caller's buffer through a SetMetric function, whose result it returns.
// Families of similar metrics share a template, with the counter, session type or tunnel kind
// fixed at compile time, so that the table can hold plain function pointers. Names ending in (*)
// take an argument, which the handler extracts from the metric text; a missing or unknown one
// gives DCE_NOT_SUPPORTED. The handlers keep no state between calls.
static constexpr size_t ARGUMENT_SIZE = 64;
// Logins get more room than the provider names and worker numbers, which use ARGUMENT_SIZE.
static constexpr size_t LOGIN_ARGUMENT_SIZE = 256;

// The metric text is left unnamed, here and in the other handlers that take no argument.
static int ActiveAlarms(const wchar_t *, wchar_t *buffer, size_t size)
{
   return SetMetricValue(buffer, size, GetAlarmCount());
}

static int DiscoveryRange(const wchar_t *, wchar_t *buffer, size_t size)
{
   // The text pointer is used within this one statement; if the range is returned as a temporary,
   // it would be gone by the next.
   return SetMetricText(buffer, size, GetCurrentActiveDiscoveryRange().cstr());
}

static int DiscoveryRunning(const wchar_t *, wchar_t *buffer, size_t size)
{
   return SetMetricFlag(buffer, size, IsActiveDiscoveryRunning());
}

// The member pointer picks the counter, so each one gets its own function without a handler
// written by hand. These are the server-wide figures; ProviderAIUsage gives those of one provider.
template <uint64_t AIUsageCounters::*counter> static int ServerAIUsage(const wchar_t *, wchar_t *buffer, size_t size)
{
   return SetMetricValue(buffer, size, GetAIUsage().*counter);
}

template <uint64_t AIUsageCounters::*counter> static int ProviderAIUsage(const wchar_t *metric, wchar_t *buffer, size_t size)
{
   wchar_t provider[ARGUMENT_SIZE];
   AIUsageCounters usage;
   // The order matters: the provider name is filled in by the first call and used by the second.
   // usage starts without values and is read only after the lookup has succeeded, so an unknown
   // provider is reported as not supported and not as zero.
   if (!GetMetricArgument(metric, 1, provider, ARGUMENT_SIZE) || !GetLLMProviderUsage(provider, &usage))
      return DCE_NOT_SUPPORTED;
   return SetMetricValue(buffer, size, usage.*counter);
}

static int AgentBytesReceived(const wchar_t *, wchar_t *buffer, size_t size)
{
   return SetMetricValue(buffer, size, GetAgentBytesReceived());
}

static int AgentBytesSent(const wchar_t *, wchar_t *buffer, size_t size)
{
   return SetMetricValue(buffer, size, GetAgentBytesSent());
}

// Both choices are template arguments, so a further tunnel metric takes just one more row in the
// table.
template <AgentTunnelKind kind, bool bound> static int AgentTunnels(const wchar_t *, wchar_t *buffer, size_t size)
{
   return SetMetricValue(buffer, size, static_cast<int32_t>(GetAgentTunnelCount(kind, bound)));
}

static int DCIQueuingTime(const wchar_t *, wchar_t *buffer, size_t size)
{
   return SetMetricValue(buffer, size, GetAverageDCIQueuingTime());
}

static int CertificateExpirationDate(const wchar_t *, wchar_t *buffer, size_t size)
{
   return SetMetricText(buffer, size, GetServerCertificateExpirationDate().cstr());
}

static int CertificateExpirationTime(const wchar_t *, wchar_t *buffer, size_t size)
{
   // Widened to a fixed 64-bit type, so the value is formatted the same way whatever type the
   // platform uses for time_t.
   return SetMetricValue(buffer, size, static_cast<int64_t>(GetServerCertificateExpirationTime()));
}

static int CertificateExpiresIn(const wchar_t *, wchar_t *buffer, size_t size)
{
   return SetMetricValue(buffer, size, static_cast<int32_t>(GetServerCertificateDaysUntilExpiration()));
}

// Passes false as the second flag, like LoginSessions and unlike AllSessions, so this figure and
// Server.ClientSessions.Total may differ. The null login means that no single login is asked for.
static int AuthenticatedSessions(const wchar_t *, wchar_t *buffer, size_t size)
{
   return SetMetricValue(buffer, size, static_cast<int32_t>(GetSessionCount(true, false, CLIENT_TYPE_ANY, nullptr)));
}

// Sessions of one login: the login is the metric's first argument.
template <ClientTypeFilter type> static int LoginSessions(const wchar_t *metric, wchar_t *buffer, size_t size)
{
   wchar_t login[LOGIN_ARGUMENT_SIZE];
   // Without a usable login the metric is refused; falling through would count sessions for an
   // unfilled buffer.
   if (!GetMetricArgument(metric, 1, login, LOGIN_ARGUMENT_SIZE))
      return DCE_NOT_SUPPORTED;
   return SetMetricValue(buffer, size, static_cast<int32_t>(GetSessionCount(true, false, type, login)));
}

// Counts by client type without a login. The table uses it with CLIENT_TYPE_ANY for the total and
// with one type for each of the desktop, mobile and web figures.
template <ClientTypeFilter type> static int AllSessions(const wchar_t *, wchar_t *buffer, size_t size)
{
   return SetMetricValue(buffer, size, static_cast<int32_t>(GetSessionCount(true, true, type, nullptr)));
}

static int DataCollectionItems(const wchar_t *, wchar_t *buffer, size_t size)
{
   return SetMetricValue(buffer, size, static_cast<int32_t>(GetTotalDataCollectionItemCount()));
}

// Fetches the whole set of counters and reports one of them. Metrics queried one after another
// come from separate fetches, so the select and non-select figures need not add up exactly to the
// total on a busy server.
template <uint64_t LIBOVDB_PERF_COUNTERS::*counter> static int DatabaseQueries(const wchar_t *, wchar_t *buffer, size_t size)
{
   LIBOVDB_PERF_COUNTERS counters;
   DBGetPerfCounters(&counters);
   return SetMetricValue(buffer, size, counters.*counter);
}

template <uint64_t DBWriterRequestCounters::*counter> static int DBWriterRequests(const wchar_t *, wchar_t *buffer, size_t size)
{
   return SetMetricValue(buffer, size, GetDBWriterRequestCounters().*counter);
}

// The worker is the metric's first argument: a 1-based number in any base
// that strtol takes (decimal, 0x hexadecimal, leading 0 octal).
template <typename T, T EventProcessingThreadStats::*field>
static int EventProcessorStatistic(const wchar_t *metric, wchar_t *buffer, size_t size)
{
   // Text that the conversion below must consume completely; the worker number is not checked
   // against the number of workers until their statistics are at hand.
   wchar_t argument[ARGUMENT_SIZE];
   if (!GetMetricArgument(metric, 1, argument, ARGUMENT_SIZE))
      return DCE_NOT_SUPPORTED;
   wchar_t *end;
   long worker = wcstol(argument, &end, 0);
   // Refuses empty text, trailing characters such as 2x, and zero or negative numbers. This must
   // precede the cast to size_t below, which would turn a negative number into a huge one. A
   // number too large for long comes back as the largest long and fails the size test instead.
   if (argument[0] == 0 || *end != 0 || worker <= 0)
      return DCE_NOT_SUPPORTED;
   // The range test and the access below use this one local copy, so the index stays valid even if
   // the number of workers changes meanwhile.
   std::vector<EventProcessingThreadStats> workers = GetEventProcessingThreadStats();
   if (static_cast<size_t>(worker) > workers.size())
      return DCE_NOT_SUPPORTED;
   // Workers are numbered from 1 and the vector from 0. With four workers, argument 4 reads index
   // 3, 0x2 reads index 1, and 5 has already been refused.
   return SetMetricValue(buffer, size, workers[worker - 1].*field);
}

// The server keeps no count of its open files that it could report.
static int FileHandleLimit(const wchar_t *, wchar_t *, size_t)
{
   return DCE_NOT_SUPPORTED;
}

// A name with (*) is a separate entry from the same name without it and has its own handler:
// Server.AI.TokensIn is server-wide, Server.AI.TokensIn(*) is for one provider.
// EventProcessorStatistic rows must state the field's exact type, which is 64-bit for
// processedEvents and 32-bit for the others. The pair of null pointers marks the end of the table,
// which carries no count, so new rows go above it.
const InternalMetric g_serverActivityMetrics[] = {
    {L"Server.ActiveAlarms", ActiveAlarms},
    {L"Server.ActiveNetworkDiscovery.CurrentRange", DiscoveryRange},
    {L"Server.ActiveNetworkDiscovery.IsRunning", DiscoveryRunning},
    {L"Server.AI.FailedRequests", ServerAIUsage<&AIUsageCounters::failedRequests>},
    {L"Server.AI.TokensIn", ServerAIUsage<&AIUsageCounters::tokensIn>},
    {L"Server.AI.TokensOut", ServerAIUsage<&AIUsageCounters::tokensOut>},
    {L"Server.AI.TotalRequests", ServerAIUsage<&AIUsageCounters::totalRequests>},
    {L"Server.AI.FailedRequests(*)", ProviderAIUsage<&AIUsageCounters::failedRequests>},
    {L"Server.AI.TokensIn(*)", ProviderAIUsage<&AIUsageCounters::tokensIn>},
    {L"Server.AI.TokensOut(*)", ProviderAIUsage<&AIUsageCounters::tokensOut>},
    {L"Server.AI.TotalRequests(*)", ProviderAIUsage<&AIUsageCounters::totalRequests>},
    {L"Server.AgentTraffic.BytesReceived", AgentBytesReceived},
    {L"Server.AgentTraffic.BytesSent", AgentBytesSent},
    {L"Server.AgentTunnels.Bound.Total", AgentTunnels<AgentTunnelKind::ALL, true>},
    {L"Server.AgentTunnels.Bound.AgentProxy", AgentTunnels<AgentTunnelKind::AGENT_PROXY, true>},
    {L"Server.AgentTunnels.Bound.SnmpProxy", AgentTunnels<AgentTunnelKind::SNMP_PROXY, true>},
    {L"Server.AgentTunnels.Bound.SnmpTrapProxy", AgentTunnels<AgentTunnelKind::SNMP_TRAP_PROXY, true>},
    {L"Server.AgentTunnels.Bound.SyslogProxy", AgentTunnels<AgentTunnelKind::SYSLOG_PROXY, true>},
    {L"Server.AgentTunnels.Bound.UserAgent", AgentTunnels<AgentTunnelKind::USER_AGENT, true>},
    {L"Server.AgentTunnels.Unbound.Total", AgentTunnels<AgentTunnelKind::ALL, false>},
    {L"Server.AverageDCIQueuingTime", DCIQueuingTime},
    {L"Server.Certificate.ExpirationDate", CertificateExpirationDate},
    {L"Server.Certificate.ExpirationTime", CertificateExpirationTime},
    {L"Server.Certificate.ExpiresIn", CertificateExpiresIn},
    {L"Server.ClientSessions.Authenticated", AuthenticatedSessions},
    {L"Server.ClientSessions.Authenticated(*)", LoginSessions<CLIENT_TYPE_ANY>},
    {L"Server.ClientSessions.Desktop", AllSessions<CLIENT_TYPE_DESKTOP>},
    {L"Server.ClientSessions.Mobile", AllSessions<CLIENT_TYPE_MOBILE>},
    {L"Server.ClientSessions.Web", AllSessions<CLIENT_TYPE_WEB>},
    {L"Server.ClientSessions.Desktop(*)", LoginSessions<CLIENT_TYPE_DESKTOP>},
    {L"Server.ClientSessions.Mobile(*)", LoginSessions<CLIENT_TYPE_MOBILE>},
    {L"Server.ClientSessions.Web(*)", LoginSessions<CLIENT_TYPE_WEB>},
    {L"Server.ClientSessions.Total", AllSessions<CLIENT_TYPE_ANY>},
    {L"Server.DataCollectionItems", DataCollectionItems},
    {L"Server.DB.Queries.Failed", DatabaseQueries<&LIBOVDB_PERF_COUNTERS::failedQueries>},
    {L"Server.DB.Queries.LongRunning", DatabaseQueries<&LIBOVDB_PERF_COUNTERS::longRunningQueries>},
    {L"Server.DB.Queries.NonSelect", DatabaseQueries<&LIBOVDB_PERF_COUNTERS::nonSelectQueries>},
    {L"Server.DB.Queries.Select", DatabaseQueries<&LIBOVDB_PERF_COUNTERS::selectQueries>},
    {L"Server.DB.Queries.Total", DatabaseQueries<&LIBOVDB_PERF_COUNTERS::totalQueries>},
    {L"Server.DBWriter.Requests.IData", DBWriterRequests<&DBWriterRequestCounters::idata>},
    {L"Server.DBWriter.Requests.Other", DBWriterRequests<&DBWriterRequestCounters::other>},
    {L"Server.DBWriter.Requests.RawData", DBWriterRequests<&DBWriterRequestCounters::rawData>},
    {L"Server.EventProcessor.AverageWaitTime(*)", EventProcessorStatistic<uint32_t, &EventProcessingThreadStats::averageWaitTime>},
    {L"Server.EventProcessor.Bindings(*)", EventProcessorStatistic<uint32_t, &EventProcessingThreadStats::bindings>},
    {L"Server.EventProcessor.ProcessedEvents(*)", EventProcessorStatistic<uint64_t, &EventProcessingThreadStats::processedEvents>},
    {L"Server.EventProcessor.QueueSize(*)", EventProcessorStatistic<uint32_t, &EventProcessingThreadStats::queueSize>},
    {L"Server.FileHandleLimit", FileHandleLimit},
    {nullptr, nullptr}};
