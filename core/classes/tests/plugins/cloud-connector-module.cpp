// A server module for the cloud tests, never installed: its cloud connector
// serves what the test scripted through the exported functions below. The
// scripted discovery is copied out on every call, as a real connector
// builds a new tree; without a script (or after scripting null) discovery
// gives no results. States and metrics are scripted per cloud ID; a
// resource without a scripted state fails its query. The credentials of
// the last call are kept for the test as compact JSON.
//
// Built twice: as CLOUDTEST, and with CLOUD_CONNECTOR_FAILS as CLOUDFAIL,
// whose connector refuses to initialise with an authentication error.
//
// Thread-safety: the script is guarded by one mutex; tests script it while
// no poll runs, polls read it from any thread.
#include <ovcore-classes-cloud-connector.h>
#include <ovcore-kernel-module-metadata.h>
#include <ovcore-kernel-module-descriptor.h>
#include <ovmutex.h>

#include <jansson.h>

#include <cstring>
#include <cwchar>
#include <map>
#include <memory>
#include <string>

#define TEST_EXPORT extern "C" __attribute__((visibility("default")))

#ifdef CLOUD_CONNECTOR_FAILS
#define CLOUD_MODULE_NAME "CLOUDFAIL"
#else
#define CLOUD_MODULE_NAME "CLOUDTEST"
#endif

DEFINE_MODULE_METADATA(CLOUD_MODULE_NAME, "Orvane Test Vendor")

namespace
{
struct ScriptedState
{
   int16_t state;
   std::string providerState;
};

Mutex s_lock;
std::unique_ptr<ResourceDescriptor> s_discovery;
std::map<std::string, ScriptedState> s_states;
std::map<std::wstring, std::wstring> s_metrics;
std::string s_lastCredentials;

// The tree below source and the siblings after it, newly allocated.
ResourceDescriptor *CopyOf(const ResourceDescriptor *source)
{
   ResourceDescriptor *first = nullptr;
   ResourceDescriptor **link = &first;
   for (; source != nullptr; source = source->next)
   {
      auto copy = new ResourceDescriptor();
      memcpy(copy->cloudId, source->cloudId, sizeof(copy->cloudId));
      memcpy(copy->name, source->name, sizeof(copy->name));
      memcpy(copy->type, source->type, sizeof(copy->type));
      memcpy(copy->region, source->region, sizeof(copy->region));
      copy->state = source->state;
      memcpy(copy->providerState, source->providerState, sizeof(copy->providerState));
      copy->tags = (source->tags != nullptr) ? new StringMap(*source->tags) : nullptr;
      memcpy(copy->host, source->host, sizeof(copy->host));
      copy->firstChild = CopyOf(source->firstChild);
      *link = copy;
      link = &copy->next;
   }
   return first;
}

void KeepCredentials(json_t *credentials)
{
   char *text = (credentials != nullptr) ? json_dumps(credentials, JSON_COMPACT | JSON_SORT_KEYS) : nullptr;
   s_lastCredentials = (text != nullptr) ? text : "";
   free(text);
}

CloudConnectorStatus Initialize()
{
#ifdef CLOUD_CONNECTOR_FAILS
   return CLOUD_CONNECTOR_AUTH_ERROR;
#else
   return CLOUD_CONNECTOR_SUCCESS;
#endif
}

ResourceDescriptor *Discover(json_t *credentials, const wchar_t *)
{
   LockGuard guard(s_lock);
   KeepCredentials(credentials);
   return CopyOf(s_discovery.get());
}

int GetMetric(const wchar_t *resourceId, const wchar_t *metricName, void *, wchar_t *buffer, size_t bufferSize, json_t *credentials)
{
   LockGuard guard(s_lock);
   KeepCredentials(credentials);
   auto metric = s_metrics.find(std::wstring(resourceId) + L"/" + metricName);
   if (metric == s_metrics.end())
      return 2;
   wcsncpy(buffer, metric->second.c_str(), bufferSize - 1);
   buffer[bufferSize - 1] = 0;
   return 0;
}

int16_t GetResourceState(const wchar_t *resourceId, char *providerState, size_t bufferSize, json_t *credentials)
{
   LockGuard guard(s_lock);
   KeepCredentials(credentials);
   char id[1024];
   wcstombs(id, resourceId, sizeof(id));
   auto state = s_states.find(id);
   if (state == s_states.end())
      return -1;
   strncpy(providerState, state->second.providerState.c_str(), bufferSize - 1);
   return state->second.state;
}

CloudConnectorInterface s_connector = {Initialize, nullptr, Discover, nullptr, GetMetric, nullptr, GetResourceState};
} // namespace

// What discovery reports from now on: copies of the tree; null gives no
// results.
TEST_EXPORT void CloudTestSetDiscovery(const ResourceDescriptor *tree)
{
   LockGuard guard(s_lock);
   s_discovery.reset(CopyOf(tree));
}

TEST_EXPORT void CloudTestSetState(const char *cloudId, int16_t state, const char *providerState)
{
   LockGuard guard(s_lock);
   s_states[cloudId] = ScriptedState{state, providerState};
}

// The value of "<cloud ID>/<metric>"; other metrics are not supported.
TEST_EXPORT void CloudTestSetMetric(const wchar_t *key, const wchar_t *value)
{
   LockGuard guard(s_lock);
   s_metrics[key] = value;
}

// The credentials of the last connector call as compact JSON with sorted
// keys; empty when it had none.
TEST_EXPORT void CloudTestLastCredentials(char *buffer, size_t size)
{
   LockGuard guard(s_lock);
   strncpy(buffer, s_lastCredentials.c_str(), size - 1);
   buffer[size - 1] = 0;
}

TEST_EXPORT bool OVM_Register(OVMODULE *module)
{
   module->size = sizeof(OVMODULE);
   wcsncpy(module->name, L"" CLOUD_MODULE_NAME, MAX_MODULE_NAME - 1);
   module->cloudConnectorInterface = &s_connector;
   return true;
}
