// Feeds arbitrary Oxidized answers to the provider's operations on the fuzz
// node, registered with a model, through a loopback HTTP server of this
// program that gives the same answer to every request. The first byte picks
// the operation (the last job's status, the version list, the latest
// configuration, a version by its index in the list the same answer gave) and the answer's status; the rest
// is the body. The list has one backup per version listed, numbered in
// order; a configuration is the text Oxidized sent, with its SHA-256; a
// job's status is one of the three with a terminated message.
#include "../../../libs/base/fuzz/fuzz-http-peer.h"

#include "oxidized.h"

#include <fuzz-server.h>

#include <ovcore-comm-device-backup.h>
#include <ovcore-nodes-node.h>

#include <jansson.h>
#include <openssl/evp.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace
{
const std::vector<int> STATUSES = {200, 200, 200, 404, 500, 302};
constexpr size_t OPERATIONS = 4;

std::shared_ptr<Node> Prepare(const FuzzHttpPeer &peer)
{
   std::shared_ptr<Node> node = StartFuzzServer();
   node->setCustomAttribute(ATTR_OXIDIZED_MODEL, SharedString(L"ios"), 0, StateChange::IGNORE);
   snprintf(g_oxidizedSettings.baseUrl, sizeof(g_oxidizedSettings.baseUrl), "%s", peer.url().c_str());
   return node;
}

void CheckConfiguration(const DeviceConfigBackupResult &result, const std::string &body)
{
   if (result.status != DeviceBackupApiStatus::SUCCESS)
      return;
   const DeviceConfigBackup &backup = result.backup;
   uint8_t hash[32];
   EVP_Digest(body.data(), body.size(), hash, nullptr, EVP_sha256(), nullptr);
   if ((backup.runningConfigSize != body.size()) || (memcmp(backup.runningConfig, body.data(), body.size()) != 0) ||
       (memcmp(backup.runningConfigHash, hash, sizeof(hash)) != 0))
      abort();
}

void CheckList(const Node &node, const std::string &body)
{
   DeviceConfigBackupListResult list = OxidizedGetBackupList(node);
   if (list.status != DeviceBackupApiStatus::SUCCESS)
      return;
   json_t *versions = json_loadb(body.data(), body.size(), 0, nullptr);
   if (list.backups.size() != json_array_size(versions))
      abort();
   json_decref(versions);
   for (size_t i = 0; i < list.backups.size(); i++)
      if ((list.backups[i].id != static_cast<int64_t>(i)) || (list.backups[i].runningConfig != nullptr))
         abort();
}

// The answer serves as the version list and then as the version's text.
void CheckVersion(const Node &node, int64_t index, const std::string &body)
{
   OxidizedGetBackupList(node);
   CheckConfiguration(OxidizedGetBackupById(node, index), body);
}

void CheckJob(const Node &node)
{
   InvalidateOxidizedNodeList();
   DeviceBackupJobStatus job = OxidizedGetLastJobStatus(node);
   if ((job.jobStatus < 0) || (job.jobStatus > 2) || (wmemchr(job.message, 0, 256) == nullptr))
      abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   static FuzzHttpPeer peer;
   static std::shared_ptr<Node> node = Prepare(peer);
   FuzzPeerInput input;
   if (!ServeFuzzInput(peer, data, size, OPERATIONS, STATUSES, &input))
      return 0;
   if (input.operation == 0)
      CheckJob(*node);
   else if (input.operation == 1)
      CheckList(*node, input.body);
   else if (input.operation == 2)
      CheckConfiguration(OxidizedGetLatestBackup(*node), input.body);
   else
      CheckVersion(*node, data[0] / OPERATIONS / STATUSES.size(), input.body);
   CollectFuzzOutput();
   return 0;
}
