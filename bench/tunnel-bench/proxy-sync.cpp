// The proxies' agents run in this process (test agents behind test agent
// tunnels), so the CPU figure holds both ends; the build-only baseline runs
// on one thread in the same process between the rounds.
#include "proxy-sync.h"

#include "agent-certificate-request.h"
#include "bench-cpu-time.h"
#include "median.h"
#include "test-agent-tunnel.h"
#include "test-agent.h"

#include <ovcore-comm-traffic.h>
#include <ovcore-kernel-config.h>
#include <ovcore-datacoll-item.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-insert.h>
#include <ovcore-security-ca.h>
#include <ovcore-server.h>
#include <ovcore-kernel-settings.h>

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovthreadpool.h>
#include <ovunicode.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

namespace
{
using SyncClock = std::chrono::steady_clock;

// The upload a scheduled sync waits for before it runs.
constexpr double SYNC_DEFERRAL_SECONDS = 2.0;
// Long enough for a second, unwanted upload of a round to show.
constexpr auto LATE_UPLOAD_WAIT = std::chrono::seconds(3);
constexpr auto SYNC_LIMIT = std::chrono::seconds(180);
constexpr int CONNECT_ATTEMPTS = 50;
// Beyond the 30 days within which a tunnel has its certificate renewed.
constexpr int CERTIFICATE_DAYS = 90;

struct BenchProxy
{
   std::shared_ptr<Node> node;
   std::string certificate; // PEM file of the certificate issued for it
   TestAgent agent;
   std::unique_ptr<TestAgentTunnel> tunnel;
};

using ProxyList = std::vector<std::unique_ptr<BenchProxy>>;

struct AgentFiles
{
   std::string serverCertificate; // what the agents trust
   std::string key;               // the one key all agents share
};

double SecondsSince(SyncClock::time_point start)
{
   return std::chrono::duration<double>(SyncClock::now() - start).count();
}

bool Run(const std::string &command)
{
   std::string quiet = command + " >/dev/null 2>&1";
   return system(quiet.c_str()) == 0;
}

// An internal CA of the run's own, which the listener trusts and which
// signs the proxies' certificates.
bool StartInternalCA(const std::string &folder)
{
   std::string certificate = folder + "/agent-ca.crt";
   std::string key = folder + "/agent-ca.key";
   if (!Run("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=bench-agent-ca -addext basicConstraints=critical,CA:TRUE "
            "-addext keyUsage=critical,keyCertSign,cRLSign -keyout " +
            key + " -out " + certificate))
      return false;
   utf8_to_wchar(certificate.c_str(), -1, g_internalCACertificate.certificate, MAX_PATH);
   utf8_to_wchar(key.c_str(), -1, g_internalCACertificate.key, MAX_PATH);
   return LoadInternalCACertificate();
}

template <typename Write> bool WritePem(const std::string &path, Write write)
{
   FILE *file = fopen(path.c_str(), "w");
   if (file == nullptr)
      return false;
   bool written = write(file);
   return (fclose(file) == 0) && written;
}

// Certificates as a bind issues them: OU the node's GUID, CN its tunnel id.
bool IssueProxyCertificates(ProxyList &proxies, const std::string &folder, const std::string &keyFile)
{
   EVP_PKEY *key = EVP_RSA_gen(2048);
   bool issued = (key != nullptr) && WritePem(keyFile, [key](FILE *file)
                                              { return PEM_write_PrivateKey(file, key, nullptr, nullptr, 0, nullptr, nullptr) == 1; });
   X509_REQ *request = issued ? NewAgentCertificateRequest(key, "bench-agent") : nullptr;
   for (size_t i = 0; issued && (i < proxies.size()); i++)
   {
      BenchProxy &proxy = *proxies[i];
      char ou[64], cn[64];
      proxy.node->getGuid().toStringA(ou);
      proxy.node->getTunnelId().toStringA(cn);
      X509 *certificate = IssueCertificate(request, ou, cn, CERTIFICATE_DAYS, false);
      proxy.certificate = folder + "/proxy-" + std::to_string(i) + ".crt";
      issued = (certificate != nullptr) &&
               WritePem(proxy.certificate, [certificate](FILE *file) { return PEM_write_X509(file, certificate) == 1; });
      X509_free(certificate);
   }
   X509_REQ_free(request);
   EVP_PKEY_free(key);
   return issued;
}

ProxyList AddProxies(int count)
{
   ProxyList proxies;
   for (int i = 0; i < count; i++)
   {
      auto proxy = std::make_unique<BenchProxy>();
      wchar_t name[32];
      swprintf(name, 32, L"proxy-%d", i);
      proxy->node = std::make_shared<Node>(name, InetAddress(0x0AFE0000 + static_cast<uint32_t>(i) + 1), 0);
      proxy->node->setCapabilities(NC_IS_NATIVE_AGENT);
      proxy->node->setTunnelId(uuid::generate(), L"");
      NetObjInsert(proxy->node, true, false);
      proxies.push_back(std::move(proxy));
   }
   return proxies;
}

// Nodes spread evenly over the proxies, one SNMP item each, which the
// proxy's agent caches.
void AddProxiedNodes(const ProxyList &proxies, int count)
{
   g_agentDefaultCacheMode = AGENT_CACHE_ON;
   for (int n = 0; n < count; n++)
   {
      auto node = std::make_shared<Node>(L"device", InetAddress(0x0A000000 + static_cast<uint32_t>(n) + 1), 0);
      node->setProxy(ProxyKind::SNMP, proxies[static_cast<size_t>(n) % proxies.size()]->node->getId());
      NetObjInsert(node, true, false);
      node->addDCObject(new DCItem(1000000 + static_cast<uint32_t>(n), L".1.3.6.1.2.1.1.3.0", DCI_ORIGIN_SNMP, DCI_DATA_TYPE_STRING,
                                   DCI_SCHEDULE_CUSTOM, L"60", DCI_RETENTION_DEFAULT, nullptr, node),
                        false, false);
   }
}

// Connects the proxy's agent, trying anew after a pause when the listener
// turns the set-up away, as it does beyond 64 set-ups at a time.
bool ConnectProxy(BenchProxy &proxy, const AgentFiles &files, uint16_t port, std::atomic<int> &retries)
{
   for (int attempt = 0; attempt < CONNECT_ATTEMPTS; attempt++)
   {
      proxy.tunnel = std::make_unique<TestAgentTunnel>(proxy.agent);
      if (proxy.tunnel->connect(port, files.serverCertificate, proxy.certificate, files.key))
      {
         std::unique_ptr<OVCPMessage> reply = proxy.tunnel->setup(
             [](OVCPMessage &msg)
             {
                msg.setField(VID_SYS_NAME, L"bench-proxy");
                msg.setField(VID_AGENT_VERSION, L"7.0.0");
             });
         if ((reply != nullptr) && (reply->getFieldAsInt16(VID_TUNNEL_IS_BOUND) == 1))
            return true;
      }
      retries++;
      std::this_thread::sleep_for(std::chrono::milliseconds(100 + 20 * attempt));
   }
   return false;
}

bool AllConfigured(const ProxyList &proxies)
{
   return std::all_of(proxies.begin(), proxies.end(),
                      [](const std::unique_ptr<BenchProxy> &proxy) { return proxy->agent.countReceived(CMD_DATA_COLLECTION_CONFIG) > 0; });
}

uint64_t SerializedSize(const OVCPMessage &msg)
{
   OVCP_MESSAGE *data = msg.serialize();
   uint64_t size = ntohl(data->size);
   MemFree(data);
   return size;
}

struct RoundFigures
{
   int bound = 0;
   int retries = 0;
   double boundSeconds = 0;
   double syncedSeconds = 0;
   double afterDeferralSeconds = 0;
   double cpuSeconds = 0;
   size_t messages = 0;
   uint64_t bytes = 0;
   bool complete = false;
};

void DropTunnels(ProxyList &proxies)
{
   for (auto &proxy : proxies)
      proxy->tunnel.reset();
   while (GetAgentTunnelCount(AgentTunnelKind::ALL, true) > 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
   for (auto &proxy : proxies)
      proxy->agent.clearReceived();
}

void CountUploads(const ProxyList &proxies, RoundFigures *figures)
{
   for (const auto &proxy : proxies)
   {
      figures->messages += proxy->agent.countReceived(CMD_DATA_COLLECTION_CONFIG);
      std::shared_ptr<OVCPMessage> configuration = proxy->agent.lastReceived(CMD_DATA_COLLECTION_CONFIG);
      if (configuration != nullptr)
         figures->bytes += SerializedSize(*configuration);
   }
}

// All agents connect at once; each proxy's sync is scheduled once its
// tunnel is bound, as the server does when a proxy is back.
RoundFigures ConnectAll(ProxyList &proxies, const AgentFiles &files, uint16_t port)
{
   RoundFigures figures;
   std::atomic<int> bound{0};
   std::atomic<int> retries{0};
   std::vector<double> scheduledAt(proxies.size(), 0);
   double cpuBefore = ProcessCpuSeconds();
   auto start = SyncClock::now();
   std::vector<std::thread> agents;
   for (size_t i = 0; i < proxies.size(); i++)
      agents.emplace_back(
          [&, i]
          {
             if (!ConnectProxy(*proxies[i], files, port, retries))
                return;
             bound++;
             proxies[i]->node->scheduleDataCollectionSyncWithAgent();
             scheduledAt[i] = SecondsSince(start);
          });
   for (std::thread &agent : agents)
      agent.join();
   figures.boundSeconds = SecondsSince(start);
   figures.bound = bound;
   figures.retries = retries;
   while (!AllConfigured(proxies) && (SyncClock::now() - start < SYNC_LIMIT))
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
   figures.syncedSeconds = SecondsSince(start);
   figures.cpuSeconds = ProcessCpuSeconds() - cpuBefore;
   figures.afterDeferralSeconds = figures.syncedSeconds - *std::max_element(scheduledAt.begin(), scheduledAt.end()) - SYNC_DEFERRAL_SECONDS;
   std::this_thread::sleep_for(LATE_UPLOAD_WAIT);
   CountUploads(proxies, &figures);
   bool nonePending = std::all_of(proxies.begin(), proxies.end(),
                                  [](const std::unique_ptr<BenchProxy> &proxy) { return proxy->node->getPendingAgentSyncCount() == 0; });
   figures.complete = AllConfigured(proxies) && nonePending && (figures.messages == proxies.size());
   return figures;
}

struct BuildFigures
{
   double seconds = 0;
   uint64_t bytes = 0;
   uint32_t items = 0;
};

// The same configurations built and serialised, not sent.
BuildFigures BuildOnly(const ProxyList &proxies)
{
   BuildFigures figures;
   auto start = SyncClock::now();
   for (const auto &proxy : proxies)
   {
      OVCPMessage msg(CMD_DATA_COLLECTION_CONFIG, 0);
      figures.items += proxy->node->fillDataCollectionConfig(&msg, true);
      figures.bytes += SerializedSize(msg);
   }
   figures.seconds = SecondsSince(start);
   return figures;
}

double MegaBytes(uint64_t bytes)
{
   return static_cast<double>(bytes) / 1048576.0;
}

void PrintBuild(const BuildFigures &build, size_t proxies)
{
   printf("  %-34s %6zu messages, %7u items, %7.2f MB in %6.3f s  (%.2f ms per proxy)\n", "built only, one thread", proxies, build.items,
          MegaBytes(build.bytes), build.seconds, build.seconds * 1000 / static_cast<double>(proxies));
   fflush(stdout);
}

void PrintRound(const char *name, const RoundFigures &round, size_t proxies)
{
   printf("  %-34s %3d of %zu bound in %5.2f s (%d attempts again); all synchronised in %6.3f s, %6.3f s after the last %.0f s "
          "deferral; %zu messages, %7.2f MB, %.2f CPU s%s\n",
          name, round.bound, proxies, round.boundSeconds, round.retries, round.syncedSeconds, round.afterDeferralSeconds,
          SYNC_DEFERRAL_SECONDS, round.messages, MegaBytes(round.bytes), round.cpuSeconds, round.complete ? "" : "  (INCOMPLETE)");
   fflush(stdout);
}

} // namespace

bool RunProxySyncBench(const std::string &folder, uint16_t tunnelPort, const ProxySyncOptions &options)
{
   printf("\nData collection sync: %d proxies reconnecting at once over %d nodes (one cached SNMP item each)\n", options.proxies,
          options.nodes);
   AgentFiles files{folder + "/server.crt", folder + "/agent.key"};
   ProxyList proxies = AddProxies(options.proxies);
   if (!StartInternalCA(folder) || !IssueProxyCertificates(proxies, folder, files.key))
   {
      fprintf(stderr, "tunnel-bench: cannot issue the proxies' certificates\n");
      return false;
   }
   AddProxiedNodes(proxies, options.nodes);
   g_pollerThreadPool = ThreadPoolCreate(L"POLLERS", 10, 250);

   RoundFigures first = ConnectAll(proxies, files, tunnelPort);
   PrintRound("first connection", first, proxies.size());
   bool complete = first.complete;
   std::vector<double> synced, afterDeferral, cpu, build;
   for (int r = 1; r <= options.reconnections; r++)
   {
      BuildFigures built = BuildOnly(proxies);
      PrintBuild(built, proxies.size());
      build.push_back(built.seconds);
      DropTunnels(proxies);
      RoundFigures round = ConnectAll(proxies, files, tunnelPort);
      char name[32];
      snprintf(name, sizeof(name), "reconnection %d", r);
      PrintRound(name, round, proxies.size());
      complete = complete && round.complete;
      synced.push_back(round.syncedSeconds);
      afterDeferral.push_back(round.afterDeferralSeconds);
      cpu.push_back(round.cpuSeconds);
   }
   // Building alone runs on one thread, so its time is its CPU.
   double ratio = (Median(build) > 0) ? Median(cpu) / Median(build) : 0;
   printf("  %-34s synchronised in %.3f s (%.3f s after the deferral), %.2f CPU s, %.2fx the CPU of building only (%.3f s)\n",
          "median of the reconnections", Median(synced), Median(afterDeferral), Median(cpu), ratio, Median(build));
   fflush(stdout);
   for (auto &proxy : proxies)
      proxy->tunnel.reset();
   ThreadPoolDestroy(g_pollerThreadPool);
   g_pollerThreadPool = nullptr;
   return complete;
}
