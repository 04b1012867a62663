// Speed of one agent tunnel data channel against a plain TLS connection
// between the same two processes, in one run: the test agent program opens a
// tunnel to this process and a second, plain TLS connection; both answer a
// byte count with as many bytes, which this process reads (through the
// channel, or straight from the TLS session). Goal: the channel carries at
// least 0.7 of the plain connection's rate. The cases alternate, and the
// summary prints the medians and the ratio. Then many agents connect at
// once to the server's tunnel listener (see tunnel-setup.h), and proxies
// reconnect at once and get their data collection configuration (see
// proxy-sync.h).
//   tunnel-bench [-n repetitions] [-s megabytes per transfer]
//                [-a agents] [-i idle seconds]
//                [-p proxies] [-d proxied nodes] [-r reconnections]
#include "agent-process.h"
#include "bench-core-main.h"
#include "bench-cpu-time.h"
#include "free-port.h"
#include "median.h"
#include "proxy-sync.h"
#include "tunnel-setup.h"

#include <ovsrv-agent-tunnel.h>
#include <ovthreadpool.h>
#include <tunnel-listener.h>

#include <openssl/ssl.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <endian.h>
#include <future>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
class BenchTunnel : public AgentTunnel
{
 public:
   using AgentTunnel::AgentTunnel;
   bool isInbound() const override { return true; }
};

uint64_t CountMessage(uint64_t count)
{
   return htobe64(count);
}

// One transfer's rate, and the CPU this process (the reading end) spent on
// it: the agent's sending costs the same for both cases.
struct Transfer
{
   double rate = 0;     // MB/s
   double cpuPerMB = 0; // ms
};

// Reading count bytes through read, which returns the bytes it got (0 or less: failure).
template <typename Read> Transfer TransferRate(uint64_t count, Read read)
{
   static std::vector<uint8_t> buffer(65536);
   double cpuBefore = ProcessCpuSeconds();
   auto start = std::chrono::steady_clock::now();
   uint64_t received = 0;
   while (received < count)
   {
      ssize_t bytes = read(buffer.data(), buffer.size());
      if (bytes <= 0)
         return Transfer();
      received += static_cast<uint64_t>(bytes);
   }
   double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
   double megabytes = static_cast<double>(count) / 1048576.0;
   return Transfer{megabytes / seconds, (ProcessCpuSeconds() - cpuBefore) * 1000 / megabytes};
}

Transfer ChannelRate(AbstractCommChannel &channel, uint64_t count)
{
   uint64_t request = CountMessage(count);
   if (channel.send(&request, sizeof(request)) != sizeof(request))
      return Transfer();
   return TransferRate(count, [&](uint8_t *buffer, size_t size) { return channel.recv(buffer, size, 10000); });
}

Transfer PlainRate(SSL *ssl, uint64_t count)
{
   uint64_t request = CountMessage(count);
   if (SSL_write(ssl, &request, sizeof(request)) != sizeof(request))
      return Transfer();
   return TransferRate(count,
                       [&](uint8_t *buffer, size_t size) { return static_cast<ssize_t>(SSL_read(ssl, buffer, static_cast<int>(size))); });
}

std::string MakeCertificates()
{
   char folder[] = "/tmp/tunnel-bench-XXXXXX";
   if (mkdtemp(folder) == nullptr)
      return std::string();
   std::string command = std::string("bash " ORVANE_SOURCE_DIR "/scripts/tunnel-test-certs.sh ") + folder;
   return (system(command.c_str()) == 0) ? folder : std::string();
}
} // namespace

int BenchMain(int argc, char *argv[])
{
   int repetitions = 5;
   uint64_t megabytes = 256;
   TunnelSetupOptions setup;
   ProxySyncOptions proxySync;
   int ch;
   while ((ch = getopt(argc, argv, "n:s:a:i:p:d:r:")) != -1)
   {
      if (ch == 'n')
         repetitions = std::max(1, atoi(optarg));
      else if (ch == 's')
         megabytes = static_cast<uint64_t>(std::max(1, atoi(optarg)));
      else if (ch == 'a')
         setup.agents = std::max(1, atoi(optarg));
      else if (ch == 'i')
         setup.idleSeconds = std::max(1, atoi(optarg));
      else if (ch == 'p')
         proxySync.proxies = std::max(1, atoi(optarg));
      else if (ch == 'd')
         proxySync.nodes = std::max(1, atoi(optarg));
      else if (ch == 'r')
         proxySync.reconnections = std::max(1, atoi(optarg));
      else
      {
         fprintf(stderr, "Usage: tunnel-bench [-n repetitions] [-s megabytes per transfer] [-a agents] [-i idle seconds] [-p proxies] "
                         "[-d proxied nodes] [-r reconnections]\n");
         return 1;
      }
   }
   signal(SIGPIPE, SIG_IGN);
   std::string certificates = MakeCertificates();
   if (certificates.empty())
   {
      fprintf(stderr, "tunnel-bench: cannot make the certificates\n");
      return 1;
   }

   ThreadPool *pool = ThreadPoolCreate(L"AGENT", 4, 64);
   g_agentConnectionThreadPool = pool;
   TunnelListener listener(certificates);
   if (!listener.start())
   {
      fprintf(stderr, "tunnel-bench: cannot listen\n");
      return 1;
   }

   // The agent opens the tunnel, sets it up, then opens the plain connection.
   auto accepted = std::async(std::launch::async,
                              [&]
                              {
                                 auto tunnel = listener.acceptTunnel<BenchTunnel>(1, 0);
                                 AcceptedTlsConnection plain = listener.accept(10000);
                                 return std::make_pair(tunnel, plain);
                              });
   BenchAgentProcess agent({"-t", std::to_string(listener.port()), "-o", "tunnel.ca=" + listener.caFile(), "-o", "tunnel.plain=1", "-o",
                            "tunnel.channel=source"});
   auto [tunnel, plain] = accepted.get();
   std::shared_ptr<AbstractCommChannel> channel = (tunnel != nullptr) ? tunnel->createChannel() : nullptr;
   if (agent.port() == 0 || channel == nullptr || plain.ssl == nullptr)
   {
      fprintf(stderr, "tunnel-bench: the test agent's tunnel did not come up\n");
      return 1;
   }

   uint64_t count = megabytes * 1048576;
   std::vector<double> channelRates, channelCpu;
   std::vector<double> plainRates, plainCpu;
   for (int i = 0; i < repetitions; i++)
   {
      // Alternate the order so neither case always runs on a warmer machine.
      Transfer ours, theirs;
      if (i % 2 == 0)
      {
         ours = ChannelRate(*channel, count);
         theirs = PlainRate(plain.ssl, count);
      }
      else
      {
         theirs = PlainRate(plain.ssl, count);
         ours = ChannelRate(*channel, count);
      }
      channelRates.push_back(ours.rate);
      channelCpu.push_back(ours.cpuPerMB);
      plainRates.push_back(theirs.rate);
      plainCpu.push_back(theirs.cpuPerMB);
      printf("run %d: tunnel channel %.1f MB/s (%.3f CPU ms/MB), plain TLS %.1f MB/s (%.3f CPU ms/MB)\n", i + 1, ours.rate, ours.cpuPerMB,
             theirs.rate, theirs.cpuPerMB);
      fflush(stdout);
   }

   double ours = Median(channelRates);
   double theirs = Median(plainRates);
   double ratio = (theirs > 0) ? ours / theirs : 0;
   printf("\nSummary (median of %d runs, %llu MB each)\n", repetitions, static_cast<unsigned long long>(megabytes));
   printf("  %-30s %10.1f MB/s  plain TLS %10.1f MB/s  %5.2fx  (goal >= 0.7x: %s)\n", "tunnel data channel", ours, theirs, ratio,
          (ratio >= 0.7) ? "met" : "NOT met");
   printf("  %-30s %10.3f ms    plain TLS %10.3f ms    %5.2fx\n", "reading CPU per MB", Median(channelCpu), Median(plainCpu),
          (Median(plainCpu) > 0) ? Median(channelCpu) / Median(plainCpu) : 0);

   channel->close();
   tunnel->shutdown();
   SSL_shutdown(plain.ssl);
   SSL_free(plain.ssl);
   SSL_CTX_free(plain.context);
   close(plain.socket);
   channel.reset();
   tunnel.reset();
   listener.poller().poller.shutdown();
   g_agentConnectionThreadPool = nullptr;
   ThreadPoolDestroy(pool);
   uint16_t tunnelPort = FreeLoopbackPort(SOCK_STREAM);
   bool setupRan = RunTunnelSetupBench(certificates, setup, tunnelPort);
   bool proxiesRan = setupRan && RunProxySyncBench(certificates, tunnelPort, proxySync);
   StopTunnelServer();
   std::string cleanup = "rm -rf " + certificates;
   return (system(cleanup.c_str()) == 0) && setupRan && proxiesRan ? 0 : 1;
}
