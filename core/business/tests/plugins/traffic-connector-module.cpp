// A server module for the traffic tests, never installed: it offers a
// traffic connector with credential fields of every type (and one of a type
// the core does not know), built three times: TRAFFICA without an
// initialize, TRAFFICB whose initialize succeeds, and TRAFFICFAIL whose
// initialize refuses with an authentication error. A test scripts the
// result of the connection test (with the backend it reports), the capture
// points discovery reports, the hosts each point sees and the answer to
// metric reads through the exported functions below. Point and host
// metrics and tables answer what a test set for the request ("<point>|
// <metric>" or "<point>|<host key>|<metric>"); a metric nothing was set
// for answers its own request text, so that a test sees what was asked,
// and such a table is not supported. Every point and host request is
// logged by that text.
//
// Thread-safety: the script is guarded by one mutex; polls read it from any
// thread.
#include <ovcore-business-traffic-connector.h>
#include <ovcore-kernel-module-metadata.h>
#include <ovcore-kernel-module-descriptor.h>

#include <cstring>
#include <cwchar>
#include <map>
#include <memory>
#include <mutex>
#include <ovstrmap.h>
#include <ovtable.h>
#include <ovunicode-string.h>
#include <string>
#include <vector>

#define TEST_EXPORT extern "C" __attribute__((visibility("default")))

DEFINE_MODULE_METADATA(TRAFFIC_MODULE_NAME, "Orvane Test Vendor")

namespace
{
const TrafficConnectorCredentialField s_fields[] = {
    {"url", L"URL", L"Address of the analyser's API", TRAFFIC_CREDENTIAL_STRING, true, L"https://127.0.0.1:3000"},
    {"password", L"Password", nullptr, TRAFFIC_CREDENTIAL_PASSWORD, true, nullptr},
    {"port", L"Port", nullptr, TRAFFIC_CREDENTIAL_INTEGER, false, L"3000"},
    {"verify", L"Verify certificate", nullptr, TRAFFIC_CREDENTIAL_BOOLEAN, false, L"true"},
    {"region", L"Region", nullptr, 7, false, nullptr},
};

#if defined(TRAFFIC_INITIALIZE_FAILS)
TrafficConnectorStatus Initialize()
{
   return TC_AUTH_ERROR;
}
#elif defined(TRAFFIC_INITIALIZE_SUCCEEDS)
TrafficConnectorStatus Initialize()
{
   return TC_SUCCESS;
}
#endif

std::mutex s_lock;
TrafficConnectorStatus s_testResult = TC_SUCCESS;
std::string s_product = "Analyser";
std::wstring s_metricValue;
uint32_t s_metricResult = 2;

TrafficConnectorStatus TestConnection(json_t *, TrafficBackendInfo *info)
{
   std::lock_guard<std::mutex> lock(s_lock);
   if (s_testResult == TC_SUCCESS)
   {
      strncpy(info->product, s_product.c_str(), sizeof(info->product) - 1);
      strncpy(info->version, "2.1", sizeof(info->version) - 1);
      strncpy(info->edition, "community", sizeof(info->edition) - 1);
      info->capabilities = 0x40;
   }
   return s_testResult;
}

// "FAIL" fails discovery; otherwise points as "id/name/state" joined by ",".
std::string s_points;

TrafficConnectorStatus DiscoverPoints(json_t *, ObservationPointDescriptor **points)
{
   std::lock_guard<std::mutex> lock(s_lock);
   *points = nullptr;
   if (s_points == "FAIL")
      return TC_API_ERROR;
   ObservationPointDescriptor **tail = points;
   size_t start = 0;
   while (start < s_points.size())
   {
      size_t end = s_points.find(',', start);
      std::string entry = s_points.substr(start, (end == std::string::npos) ? std::string::npos : end - start);
      start = (end == std::string::npos) ? s_points.size() : end + 1;
      size_t first = entry.find('/'), second = entry.rfind('/');
      auto descriptor = new ObservationPointDescriptor();
      strncpy(descriptor->externalId, entry.substr(0, first).c_str(), sizeof(descriptor->externalId) - 1);
      strncpy(descriptor->name, entry.substr(first + 1, second - first - 1).c_str(), sizeof(descriptor->name) - 1);
      descriptor->state = static_cast<int16_t>(std::stoi(entry.substr(second + 1)));
      strncpy(descriptor->providerState, "up", sizeof(descriptor->providerState) - 1);
      *tail = descriptor;
      tail = &descriptor->next;
   }
   return TC_SUCCESS;
}

uint32_t GetObserverMetric(const wchar_t *, wchar_t *value, size_t size, json_t *)
{
   std::lock_guard<std::mutex> lock(s_lock);
   if (s_metricResult == 0)
      wcsncpy(value, s_metricValue.c_str(), size - 1);
   return s_metricResult;
}

// Hosts as "key|address|flags[|name[|vlan]]" joined by ";", for every point
// or for the point of that external identifier; "NONE" gives no list.
std::string s_hosts;
std::map<std::string, std::string> s_pointHosts;

std::vector<std::string> Split(const std::string &text, char separator)
{
   std::vector<std::string> parts;
   size_t start = 0;
   while (start <= text.size())
   {
      size_t end = text.find(separator, start);
      parts.push_back(text.substr(start, (end == std::string::npos) ? std::string::npos : end - start));
      start = (end == std::string::npos) ? text.size() + 1 : end + 1;
   }
   return parts;
}

ObjectArray<TrafficHostEntry> *GetActiveHosts(const char *pointId, json_t *)
{
   std::lock_guard<std::mutex> lock(s_lock);
   auto own = s_pointHosts.find(pointId);
   const std::string &list = (own != s_pointHosts.end()) ? own->second : s_hosts;
   if (list == "NONE")
      return nullptr;
   auto hosts = new ObjectArray<TrafficHostEntry>(8, 8, Ownership::True);
   for (const std::string &entry : Split(list, ';'))
   {
      if (entry.empty())
         continue;
      std::vector<std::string> fields = Split(entry, '|');
      fields.resize(5);
      auto host = new TrafficHostEntry();
      strncpy(host->hostKey, fields[0].c_str(), sizeof(host->hostKey) - 1);
      host->ipAddress = InetAddress::parse(fields[1].c_str());
      host->flags = static_cast<uint32_t>(std::stoul(fields[2]));
      wcsncpy(host->name, UTF8ToWide(fields[3].c_str()).c_str(), sizeof(host->name) / sizeof(wchar_t) - 1);
      host->vlan = fields[4].empty() ? 0 : std::stoi(fields[4]);
      hosts->add(host);
   }
   return hosts;
}

// What a test set for a request, and the requests received in order.
struct Answer
{
   uint32_t result;
   std::wstring value;
   std::shared_ptr<Table> table;
};
std::map<std::wstring, Answer> s_answers;
std::wstring s_requests;

std::wstring RequestText(const char *pointId, const char *hostKey, const wchar_t *name)
{
   std::wstring text = UTF8ToWide(pointId) + L"|";
   if (hostKey != nullptr)
      text += UTF8ToWide(hostKey) + L"|";
   return text + name;
}

// The answer set for the request, logged; null when none was set.
const Answer *Answered(const std::wstring &request)
{
   s_requests += request + L"\n";
   auto answer = s_answers.find(request);
   return (answer != s_answers.end()) ? &answer->second : nullptr;
}

uint32_t MetricAnswer(const std::wstring &request, wchar_t *value, size_t size)
{
   std::lock_guard<std::mutex> lock(s_lock);
   const Answer *answer = Answered(request);
   if (answer == nullptr)
   {
      swprintf(value, size, L"%ls", request.c_str());
      return 0;
   }
   if (answer->result == 0)
      swprintf(value, size, L"%ls", answer->value.c_str());
   return answer->result;
}

uint32_t TableAnswer(const std::wstring &request, std::shared_ptr<Table> *result)
{
   std::lock_guard<std::mutex> lock(s_lock);
   const Answer *answer = Answered(request);
   if (answer == nullptr)
      return 2;
   if (answer->result == 0)
      *result = std::make_shared<Table>(*answer->table);
   return answer->result;
}

uint32_t GetHostMetric(const char *pointId, const char *hostKey, const wchar_t *metric, wchar_t *value, size_t size, json_t *)
{
   return MetricAnswer(RequestText(pointId, hostKey, metric), value, size);
}

uint32_t GetPointMetric(const char *pointId, const wchar_t *metric, wchar_t *value, size_t size, json_t *)
{
   return MetricAnswer(RequestText(pointId, nullptr, metric), value, size);
}

uint32_t GetHostTable(const char *pointId, const char *hostKey, const wchar_t *table, std::shared_ptr<Table> *result, json_t *)
{
   return TableAnswer(RequestText(pointId, hostKey, table), result);
}

uint32_t GetPointTable(const char *pointId, const wchar_t *table, std::shared_ptr<Table> *result, json_t *)
{
   return TableAnswer(RequestText(pointId, nullptr, table), result);
}

// The aliases of the last push as "key=alias" joined by ";"; a push fails
// with s_aliasResult.
std::string s_aliases;
TrafficConnectorStatus s_aliasResult = TC_SUCCESS;

TrafficConnectorStatus SyncHostAliases(const StringMap &aliases, json_t *)
{
   std::lock_guard<std::mutex> lock(s_lock);
   s_aliases.clear();
   for (KeyValuePair<const wchar_t> pair : aliases)
      s_aliases += std::string(s_aliases.empty() ? "" : ";") + WideToUTF8(pair.key) + "=" + WideToUTF8(pair.value);
   return s_aliasResult;
}

TrafficConnectorInterface MakeConnector()
{
   TrafficConnectorInterface connector{};
#if defined(TRAFFIC_INITIALIZE_FAILS) || defined(TRAFFIC_INITIALIZE_SUCCEEDS)
   connector.initialize = Initialize;
#endif
   connector.testConnection = TestConnection;
   connector.getObserverMetric = GetObserverMetric;
   connector.discoverPoints = DiscoverPoints;
   connector.getActiveHosts = GetActiveHosts;
   connector.getHostMetric = GetHostMetric;
   connector.getPointMetric = GetPointMetric;
   connector.getHostTable = GetHostTable;
   connector.getPointTable = GetPointTable;
   connector.syncHostAliases = SyncHostAliases;
   connector.credentialFields = s_fields;
   connector.credentialFieldCount = sizeof(s_fields) / sizeof(s_fields[0]);
   return connector;
}

TrafficConnectorInterface s_connector = MakeConnector();
} // namespace

TEST_EXPORT bool OVM_Register(OVMODULE *module)
{
   module->size = sizeof(OVMODULE);
   wcsncpy(module->name, L"" TRAFFIC_MODULE_NAME, MAX_MODULE_NAME - 1);
   module->trafficConnectorInterface = &s_connector;
   return true;
}

TEST_EXPORT void TrafficTestSetConnection(TrafficConnectorStatus result, const char *product)
{
   std::lock_guard<std::mutex> lock(s_lock);
   s_testResult = result;
   s_product = product;
}

TEST_EXPORT void TrafficTestSetMetric(uint32_t result, const wchar_t *value)
{
   std::lock_guard<std::mutex> lock(s_lock);
   s_metricResult = result;
   s_metricValue = value;
}

TEST_EXPORT void TrafficTestSetPoints(const char *points)
{
   std::lock_guard<std::mutex> lock(s_lock);
   s_points = points;
}

TEST_EXPORT void TrafficTestSetHosts(const char *hosts)
{
   std::lock_guard<std::mutex> lock(s_lock);
   s_hosts = hosts;
}

// The aliases of the last push, and the result of the next ones.
TEST_EXPORT const char *TrafficTestTakeAliases(TrafficConnectorStatus nextResult)
{
   std::lock_guard<std::mutex> lock(s_lock);
   static std::string taken;
   taken = s_aliases;
   s_aliases = "(none)";
   s_aliasResult = nextResult;
   return taken.c_str();
}

TEST_EXPORT void TrafficTestSetPointHosts(const char *pointId, const char *hosts)
{
   std::lock_guard<std::mutex> lock(s_lock);
   s_pointHosts[pointId] = hosts;
}

// The answer to a point or host request: with result 0 the value of a
// metric or a copy of the table (which must then be given).
TEST_EXPORT void TrafficTestSetAnswer(const wchar_t *request, uint32_t result, const wchar_t *value, const Table *table)
{
   std::lock_guard<std::mutex> lock(s_lock);
   s_answers[request] = {result, (value != nullptr) ? value : L"", (table != nullptr) ? std::make_shared<Table>(*table) : nullptr};
}

// The requests since the last call, one a line; the answers and the hosts
// of single points are forgotten when forget is set.
TEST_EXPORT const wchar_t *TrafficTestTakeRequests(bool forget)
{
   std::lock_guard<std::mutex> lock(s_lock);
   static std::wstring taken;
   taken.swap(s_requests);
   s_requests.clear();
   if (forget)
   {
      s_answers.clear();
      s_pointHosts.clear();
   }
   return taken.c_str();
}
