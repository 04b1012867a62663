// The probes that sweep an IPv4 range: ICMP and TCP from the server, SNMP
// through the SNMP library, and the list commands that let a zone proxy's
// agent run them on its own network.
#include "ovcore-kernel-configvars.h"
#include "ovcore-topology-range-probes.h"

#include <ovlog.h>
#include <ovping.h>
#include <ovsnmp-request.h>
#include <ovsrv-agent-errors.h>
#include <ovsrv-agent-connection.h>
#include <ovstrlist.h>
#include <ovstring.h>
#include <ovtime.h>

#include <algorithm>
#include <condition_variable>
#include <cwchar>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>
#include <vector>

#define RANGE_PROBE_TAG L"topology.discovery"

// Echo requests outstanding at once: enough to keep a /16 quick, few
// enough that a sweep does not flood the shared echo socket.
static const uint32_t ICMP_SWEEP_IN_FLIGHT = 1024;
// Connection attempts outstanding at once, and how long each may take.
static const size_t TCP_SCAN_IN_FLIGHT = 256;
static const int TCP_SCAN_TIMEOUT_MS = 2000;

namespace
{
// The replies of one sweep: the echo thread adds them, the sweeping thread
// takes them out and answers, so the callback never runs on the echo thread.
struct IcmpSweep
{
   std::mutex lock;
   std::condition_variable changed;
   uint32_t pending = 0;
   std::vector<std::pair<InetAddress, uint32_t>> replies;
};

void DeliverReplies(IcmpSweep &sweep, std::unique_lock<std::mutex> &lock, const RangeProbeAnswer &answer)
{
   std::vector<std::pair<InetAddress, uint32_t>> replies;
   replies.swap(sweep.replies);
   lock.unlock();
   for (const auto &[address, rtt] : replies)
      answer(address, rtt);
   lock.lock();
}

void WaitForReplies(IcmpSweep &sweep, uint32_t pendingAtMost, const RangeProbeAnswer &answer)
{
   std::unique_lock<std::mutex> lock(sweep.lock);
   while (true)
   {
      sweep.changed.wait(lock, [&] { return !sweep.replies.empty() || (sweep.pending <= pendingAtMost); });
      if (!sweep.replies.empty())
         DeliverReplies(sweep, lock, answer);
      else if (sweep.pending <= pendingAtMost)
         return;
   }
}

bool StartConnect(const InetAddress &address, uint16_t port, pollfd *entry)
{
   int s = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
   if (s < 0)
      return false;
   SockAddrBuffer sa;
   struct sockaddr *peer = address.fillSockAddr(&sa, port);
   if ((peer == nullptr) || ((connect(s, peer, sizeof(sa.sa4)) != 0) && (errno != EINPROGRESS)))
   {
      close(s);
      return false;
   }
   entry->fd = s;
   entry->events = POLLOUT;
   entry->revents = 0;
   return true;
}

bool IsConnected(int s)
{
   int error = 0;
   socklen_t length = sizeof(error);
   return (getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &length) == 0) && (error == 0);
}

// One window of connection attempts, waited for together.
void ScanTcpWindow(const std::vector<InetAddress> &window, uint16_t port, const RangeProbeAnswer &answer)
{
   std::vector<pollfd> sockets;
   std::vector<InetAddress> targets;
   for (const InetAddress &address : window)
   {
      pollfd entry;
      if (StartConnect(address, port, &entry))
      {
         sockets.push_back(entry);
         targets.push_back(address);
      }
   }
   int64_t deadline = GetCurrentTimeMs() + TCP_SCAN_TIMEOUT_MS;
   size_t open = sockets.size();
   while (open > 0)
   {
      int64_t remaining = deadline - GetCurrentTimeMs();
      if ((remaining <= 0) || (poll(sockets.data(), sockets.size(), static_cast<int>(remaining)) <= 0))
         break;
      for (size_t i = 0; i < sockets.size(); i++)
      {
         if ((sockets[i].fd < 0) || (sockets[i].revents == 0))
            continue;
         if (IsConnected(sockets[i].fd))
            answer(targets[i], 0);
         close(sockets[i].fd);
         sockets[i].fd = -1; // poll skips negative descriptors
         open--;
      }
   }
   for (const pollfd &entry : sockets)
      if (entry.fd >= 0)
         close(entry.fd);
}

void ForEachAddress(const InetAddress &first, const InetAddress &last, const std::function<void(const InetAddress &)> &visit)
{
   uint32_t from = first.getAddressV4();
   uint32_t to = last.getAddressV4();
   for (uint64_t a = from; a <= to; a++)
      visit(InetAddress(static_cast<uint32_t>(a)));
}

void SnmpScanAnswer(const InetAddress &address, uint16_t, SNMP_Version, uint32_t responseTime, void *context)
{
   (*static_cast<const RangeProbeAnswer *>(context))(address, responseTime);
}

// Each line an address, optionally followed by a space and more.
uint32_t RunListCommand(AgentConnection *connection, const wchar_t *command, bool withTime, const RangeProbeAnswer &answer)
{
   StringList *list = nullptr;
   uint32_t rcc = connection->getList(command, &list);
   if (rcc != ERR_SUCCESS)
   {
      ovlog_debug_tag(RANGE_PROBE_TAG, 6, L"Proxy scan command %ls failed (agent error %u)", command, rcc);
      return rcc;
   }
   std::unique_ptr<StringList> lines(list);
   for (int i = 0; (lines != nullptr) && (i < lines->size()); i++)
   {
      wchar_t text[64];
      wcsncpy(text, lines->get(i), 63);
      text[63] = 0;
      uint32_t rtt = 0;
      wchar_t *space = wcschr(text, L' ');
      if (space != nullptr)
      {
         *space = 0;
         if (withTime)
            rtt = static_cast<uint32_t>(wcstoul(space + 1, nullptr, 10));
      }
      InetAddress address = InetAddress::parse(text);
      if (address.isValid())
         answer(address, rtt);
   }
   return ERR_SUCCESS;
}
} // namespace

void ScanAddressRangeICMP(const InetAddress &first, const InetAddress &last, const RangeProbeAnswer &answer)
{
   if ((first.getFamily() != AF_INET) || (last.getFamily() != AF_INET) || (last.getAddressV4() < first.getAddressV4()))
      return;
   auto sweep = std::make_shared<IcmpSweep>();
   ForEachAddress(first, last,
                  [&](const InetAddress &address)
                  {
                     WaitForReplies(*sweep, ICMP_SWEEP_IN_FLIGHT - 1, answer);
                     {
                        std::lock_guard<std::mutex> guard(sweep->lock);
                        sweep->pending++;
                     }
                     IcmpPingAsync(address, 1, g_icmpPingTimeout, g_icmpPingSize,
                                   [sweep, address](uint32_t result, uint32_t rtt)
                                   {
                                      std::lock_guard<std::mutex> guard(sweep->lock);
                                      if (result == ICMP_SUCCESS)
                                         sweep->replies.emplace_back(address, rtt);
                                      sweep->pending--;
                                      sweep->changed.notify_all();
                                   });
                  });
   WaitForReplies(*sweep, 0, answer);
}

void TCPScanAddressRange(const InetAddress &first, const InetAddress &last, uint16_t port, const RangeProbeAnswer &answer)
{
   if ((first.getFamily() != AF_INET) || (last.getFamily() != AF_INET) || (last.getAddressV4() < first.getAddressV4()))
      return;
   std::vector<InetAddress> window;
   ForEachAddress(first, last,
                  [&](const InetAddress &address)
                  {
                     window.push_back(address);
                     if (window.size() < TCP_SCAN_IN_FLIGHT)
                        return;
                     ScanTcpWindow(window, port, answer);
                     window.clear();
                  });
   if (!window.empty())
      ScanTcpWindow(window, port, answer);
}

void SNMPScanAddressRange(const InetAddress &first, const InetAddress &last, uint16_t port, int version, const char *community,
                          const RangeProbeAnswer &answer)
{
   SnmpScanAddressRange(first, last, port, static_cast<SNMP_Version>(version), (community != nullptr) ? community : "", SnmpScanAnswer,
                        const_cast<RangeProbeAnswer *>(&answer));
}

uint32_t ScanRangeICMPViaProxy(AgentConnection *connection, const InetAddress &first, const InetAddress &last, const RangeProbeAnswer &answer)
{
   wchar_t command[256];
   swprintf(command, 256, L"ICMP.ScanRange(%ls,%ls,,true)", first.toString().cstr(), last.toString().cstr());
   return RunListCommand(connection, command, true, answer);
}

// The community goes between double quotes: escaped, a quote in it cannot
// end the argument and smuggle others in.
uint32_t ScanRangeSNMPViaProxy(AgentConnection *connection, const InetAddress &first, const InetAddress &last, uint16_t port, int version,
                               const wchar_t *community, const RangeProbeAnswer &answer)
{
   String escaped = EscapeStringForAgent((community != nullptr) ? community : L"");
   wchar_t command[1024];
   if (swprintf(command, 1024, L"SNMP.ScanAddressRange(%ls,%ls,%u,%d,\"%ls\")", first.toString().cstr(), last.toString().cstr(),
                static_cast<unsigned>(port), version, escaped.cstr()) < 0)
      return ERR_BAD_ARGUMENTS;
   return RunListCommand(connection, command, false, answer);
}

uint32_t ScanRangeTCPViaProxy(AgentConnection *connection, const InetAddress &first, const InetAddress &last, uint16_t port,
                              const RangeProbeAnswer &answer)
{
   wchar_t command[1024];
   swprintf(command, 1024, L"TCP.ScanAddressRange(%ls,%ls,%u)", first.toString().cstr(), last.toString().cstr(), static_cast<unsigned>(port));
   return RunListCommand(connection, command, false, answer);
}

uint32_t ProxyScanCommandTimeout(uint32_t addressCount, uint32_t blockSize)
{
   uint32_t perBlock = std::min(addressCount, blockSize);
   return std::max<uint32_t>((perBlock + 31) / 32 * 2000 + 5000, 500);
}

uint32_t RangeScanBlockSize()
{
   return std::max<uint32_t>(ConfigReadULong(L"NetworkDiscovery.ActiveDiscovery.BlockSize", 1024), 1);
}
