// The shared echo sockets of IcmpPingAsync. One thread owns the requests in
// flight: it sends them, reads every answer, matches it by the sequence
// number (on a raw socket also by the service's identifier and, for a
// reply, by its source), sends the next attempt after an error or a
// time-out, and calls back when a request is done. Other threads only hand
// it new requests.
#include "icmp-echo-packets.h"
#include "ovping.h"

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <poll.h>
#include <set>
#include <sys/eventfd.h>
#include <thread>
#include <unordered_map>

namespace
{
using EchoClock = std::chrono::steady_clock;

constexpr int RECEIVE_BUFFER_SIZE = 4 * 1024 * 1024;

struct EchoRequest
{
   InetAddress target;
   SockAddrBuffer sockaddr;
   int attemptsLeft;
   uint32_t timeoutMs;
   uint32_t packetSize;
   IcmpPingCallback callback;
   uint32_t lastResult = ICMP_TIMEOUT;
   EchoClock::time_point sentAt;
   EchoClock::time_point deadline;
};

// Family index 0 IPv4, 1 IPv6; in-flight keys are the index above the
// sequence number.
int FamilyIndex(int family)
{
   return (family == AF_INET) ? 0 : 1;
}

uint32_t FlightKey(int familyIndex, uint16_t sequence)
{
   return (static_cast<uint32_t>(familyIndex) << 16) | sequence;
}

class EchoService
{
 public:
   static EchoService &instance()
   {
      static EchoService service;
      return service;
   }

   // False, leaving the request as it was, when no socket of the family
   // can be had.
   bool submit(EchoRequest &request)
   {
      {
         std::lock_guard<std::mutex> guard(m_lock);
         int index = FamilyIndex(request.target.getFamily());
         if (!openSocket(index, request.target.getFamily()))
            return false;
         m_submitted.push_back(std::move(request));
      }
      wake();
      return true;
   }

   ~EchoService()
   {
      m_stop = true;
      wake();
      m_thread.join();
      close(m_wakeFd);
   }

 private:
   std::mutex m_lock;
   std::vector<EchoRequest> m_submitted;
   IcmpSocket m_sockets[2];
   std::atomic<bool> m_opened[2] = {false, false};
   int m_wakeFd;
   std::atomic<bool> m_stop{false};
   uint16_t m_id;
   uint16_t m_nextSequence[2] = {1, 1};
   // Owned by the service thread.
   std::unordered_map<uint32_t, EchoRequest> m_inFlight;
   std::set<std::pair<EchoClock::time_point, uint32_t>> m_deadlines;
   std::thread m_thread;

   EchoService() : m_wakeFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), m_id(static_cast<uint16_t>(getpid() ^ 0x5A5A))
   {
      m_thread = std::thread([this] { run(); });
   }

   // With the lock held.
   bool openSocket(int index, int family)
   {
      if (m_opened[index])
         return true;
      if (!OpenIcmpSocket(family, &m_sockets[index]))
         return false;
      SetFragmentation(m_sockets[index], false);
      SetSocketNonBlocking(m_sockets[index].fd);
      // Answers of thousands of requests may arrive together.
      SetSocketReceiveBuffer(m_sockets[index].fd, RECEIVE_BUFFER_SIZE);
      m_opened[index] = true;
      return true;
   }

   void wake()
   {
      uint64_t one = 1;
      if (write(m_wakeFd, &one, sizeof(one)) < 0)
         ovlog_debug_tag(ICMP_DEBUG_TAG, 4, L"IcmpPingAsync: cannot wake the echo thread (%s)", strerror(errno));
   }

   void run()
   {
      while (!m_stop)
      {
         pollfd fds[3] = {{m_wakeFd, POLLIN, 0}, {-1, POLLIN, 0}, {-1, POLLIN, 0}};
         for (int i = 0; i < 2; i++)
            fds[i + 1].fd = m_opened[i] ? m_sockets[i].fd : -1;
         poll(fds, 3, waitMs());
         if (fds[0].revents & POLLIN)
         {
            uint64_t count;
            while (read(m_wakeFd, &count, sizeof(count)) > 0)
               ;
            sendSubmitted();
         }
         for (int i = 0; i < 2; i++)
            if (fds[i + 1].revents & POLLIN)
               receive(i);
         expire();
      }
   }

   // Until the nearest deadline, or without end when nothing is in flight.
   int waitMs() const
   {
      if (m_deadlines.empty())
         return -1;
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_deadlines.begin()->first - EchoClock::now()).count();
      return static_cast<int>(std::max<int64_t>(left + 1, 0));
   }

   void sendSubmitted()
   {
      std::vector<EchoRequest> submitted;
      {
         std::lock_guard<std::mutex> guard(m_lock);
         submitted.swap(m_submitted);
      }
      for (EchoRequest &request : submitted)
         send(std::move(request));
   }

   // The next attempt of the request, or its end when none is left.
   void send(EchoRequest &&request)
   {
      while (request.attemptsLeft-- > 0)
      {
         int index = FamilyIndex(request.target.getFamily());
         uint16_t sequence;
         if (!takeSequence(index, &sequence))
            return finish(request, ICMP_API_ERROR, 0);
         const IcmpSocket &s = m_sockets[index];
         std::vector<uint8_t> packet = BuildEchoRequest(s.family, m_id, sequence, request.packetSize);
         socklen_t length = (s.family == AF_INET) ? sizeof(request.sockaddr.sa4) : sizeof(request.sockaddr.sa6);
         request.sentAt = EchoClock::now();
         if (sendto(s.fd, packet.data(), packet.size(), 0, &request.sockaddr.sa, length) < 0)
         {
            if (!IsUnreachableError(errno))
               return finish(request, ICMP_API_ERROR, 0);
            request.lastResult = ICMP_UNREACHABLE;
            continue;
         }
         request.deadline = request.sentAt + std::chrono::milliseconds(request.timeoutMs);
         uint32_t key = FlightKey(index, sequence);
         m_deadlines.emplace(request.deadline, key);
         m_inFlight.emplace(key, std::move(request));
         return;
      }
      finish(request, request.lastResult, 0);
   }

   bool takeSequence(int index, uint16_t *sequence)
   {
      for (int tries = 0; tries < 0x10000; tries++)
      {
         uint16_t candidate = m_nextSequence[index]++;
         if (m_inFlight.count(FlightKey(index, candidate)) == 0)
         {
            *sequence = candidate;
            return true;
         }
      }
      return false;
   }

   // The request leaves the flight: answered, or on to its next attempt.
   EchoRequest land(std::unordered_map<uint32_t, EchoRequest>::iterator flight)
   {
      EchoRequest request = std::move(flight->second);
      m_deadlines.erase({request.deadline, flight->first});
      m_inFlight.erase(flight);
      return request;
   }

   void receive(int index)
   {
      const IcmpSocket &s = m_sockets[index];
      uint8_t buffer[ICMP_MAX_PACKET_SIZE + 256];
      while (true)
      {
         SockAddrBuffer from;
         socklen_t fromLength = sizeof(from);
         ssize_t n = recvfrom(s.fd, buffer, sizeof(buffer), 0, &from.sa, &fromLength);
         if (n < 0)
         {
            // A datagram socket's ICMP errors name no request: its
            // requests run into their time-outs instead.
            if ((errno == EAGAIN) || (errno == EWOULDBLOCK))
               return;
            continue;
         }
         EchoAnswer answer = ParseEcho(s.family, buffer, static_cast<size_t>(n), s.raw);
         if ((answer.kind == Reply::None) || (s.raw && (answer.id != m_id)))
            continue;
         auto flight = m_inFlight.find(FlightKey(index, answer.sequence));
         if (flight == m_inFlight.end())
            continue;
         if (answer.kind == Reply::Echo)
         {
            if (s.raw && !InetAddress::createFromSockaddr(&from.sa).equals(flight->second.target))
               continue;
            EchoRequest request = land(flight);
            auto rtt = std::chrono::duration_cast<std::chrono::milliseconds>(EchoClock::now() - request.sentAt).count();
            finish(request, ICMP_SUCCESS, static_cast<uint32_t>(rtt));
            continue;
         }
         EchoRequest request = land(flight);
         request.lastResult = ICMP_UNREACHABLE;
         send(std::move(request));
      }
   }

   void expire()
   {
      EchoClock::time_point now = EchoClock::now();
      while (!m_deadlines.empty() && (m_deadlines.begin()->first <= now))
      {
         EchoRequest request = land(m_inFlight.find(m_deadlines.begin()->second));
         request.lastResult = ICMP_TIMEOUT;
         send(std::move(request));
      }
   }

   static void finish(EchoRequest &request, uint32_t result, uint32_t rtt) { request.callback(result, rtt); }
};
} // namespace

void IcmpPingAsync(const InetAddress &address, int attempts, uint32_t timeoutMs, uint32_t packetSize, IcmpPingCallback callback)
{
   EchoRequest request;
   if (address.fillSockAddr(&request.sockaddr) == nullptr)
   {
      callback(ICMP_API_ERROR, 0);
      return;
   }
   request.target = address;
   request.attemptsLeft = std::max(attempts, 1);
   request.timeoutMs = timeoutMs;
   request.packetSize = std::clamp(packetSize, static_cast<uint32_t>(ICMP_MIN_PACKET_SIZE), static_cast<uint32_t>(ICMP_MAX_PACKET_SIZE));
   request.callback = std::move(callback);
   if (!EchoService::instance().submit(request))
      request.callback(ICMP_RAW_SOCK_FAILED, 0);
}
