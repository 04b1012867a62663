// Feeds arbitrary Engine answers to the connector's operations through a
// loopback HTTP server of this program that gives the same answer to every
// request. The first byte picks the operation (discovery, a resource's
// state, or one of the metrics) and the answer's status; the rest is the
// body. Discovery never makes more resources than the answer listed, each of
// the three kinds with the state its kind allows; a state's code is the one
// of the word it reports, or active for a network or volume's "active";
// a metric read is a finite number.
#include "../../../libs/base/fuzz/fuzz-http-peer.h"

#include "docker.h"

#include <ovcore-classes-cloud-connector.h>
#include <ovcore-objects-collection-error.h>

#include <jansson.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace
{
const wchar_t *const METRICS[] = {L"cpu_percent",      L"memory_usage",     L"memory_limit",      L"memory_percent", L"network_rx_bytes",
                                  L"network_tx_bytes", L"block_read_bytes", L"block_write_bytes", L"pids",           L"restart_count"};
const std::vector<int> STATUSES = {200, 200, 200, 404, 500, 204, 301, 200};
constexpr size_t OPERATIONS = 2 + sizeof(METRICS) / sizeof(METRICS[0]);

// How many resources the same answer to the three list requests may make.
size_t ListedResources(const std::string &body)
{
   json_t *answer = json_loadb(body.data(), body.size(), 0, nullptr);
   size_t count = 2 * json_array_size(answer) + json_array_size(json_object_get(answer, "Volumes"));
   json_decref(answer);
   return count;
}

bool IsExpectedKind(const ResourceDescriptor &resource)
{
   if (!strcmp(resource.type, "docker.container"))
      return true;
   return (!strcmp(resource.type, "docker.network") || !strcmp(resource.type, "docker.volume")) &&
          (resource.state == RESOURCE_STATE_ACTIVE);
}

void CheckDiscovery(json_t *credentials, const std::string &body)
{
   ResourceDescriptor *resources = DockerDiscover(credentials, nullptr);
   size_t count = 0;
   for (ResourceDescriptor *resource = resources; resource != nullptr; resource = resource->next, count++)
      if (!IsExpectedKind(*resource) || (resource->firstChild != nullptr))
         abort();
   if (count > ListedResources(body))
      abort();
   delete resources;
}

void CheckState(json_t *credentials)
{
   char word[256] = "untouched";
   int16_t code = DockerGetResourceState(L"c1abc", word, sizeof(word), credentials);
   if ((code != DockerStateCode(word)) && (strcmp(word, "active") || (code != RESOURCE_STATE_ACTIVE)))
      abort();
}

void CheckMetric(json_t *credentials, const wchar_t *name)
{
   wchar_t value[256];
   if (DockerGetMetric(L"c1abc", name, nullptr, value, sizeof(value) / sizeof(value[0]), credentials) != DCE_SUCCESS)
      return;
   wchar_t *end;
   double number = wcstod(value, &end);
   if ((end == value) || (*end != 0) || !std::isfinite(number))
      abort();
}
// The Engine's plain TCP endpoint at the loopback server, made once.
json_t *Credentials(const FuzzHttpPeer &peer)
{
   static json_t *credentials = json_pack("{s:s}", "endpoint", ("tcp://" + peer.url().substr(strlen("http://"))).c_str());
   return credentials;
}
void Operate(const FuzzPeerInput &input, json_t *credentials)
{
   if (input.operation == 0)
      CheckDiscovery(credentials, input.body);
   else if (input.operation == 1)
      CheckState(credentials);
   else
      CheckMetric(credentials, METRICS[input.operation - 2]);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   static FuzzHttpPeer peer;
   FuzzPeerInput input;
   if (ServeFuzzInput(peer, data, size, OPERATIONS, STATUSES, &input))
      Operate(input, Credentials(peer));
   return 0;
}
