// The session benchmark's driver: connecting the sessions in parallel, the
// closed request loop and the reception of pushes, each thread polling the
// sockets of its own sessions.
#include "session-swarm.h"

#include "bench-cpu-time.h"
#include "bench-threads.h"
#include "socket-bytes.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovrcc.h>

#include <poll.h>
#include <time.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstddef>
#include <atomic>
#include <chrono>
#include <limits>
#include <thread>

namespace
{
constexpr int POLL_SLICE_MS = 100;
constexpr int SLOW_READER_BUFFER = 4096;
// Messages a drive reads from one session before it serves the next.
constexpr size_t DRIVE_READ_BATCH = 64;

int64_t NowNs()
{
   return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

int64_t ThreadCpuNs()
{
   timespec now;
   clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
   return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Polls the sessions' sockets until done() or the deadline, calling
// onReadable(index) for each readable session once it read at most that
// many of its messages; one that had more is read again before the next wait.
template <typename Done, typename OnReadable>
void PollSessions(const std::vector<OVCPTestClient *> &sessions, int64_t deadlineNs, Done done, OnReadable onReadable,
                  size_t most = SIZE_MAX)
{
   std::vector<pollfd> fds(sessions.size());
   for (size_t i = 0; i < sessions.size(); i++)
      fds[i] = {sessions[i]->socket(), POLLIN, 0};
   std::vector<bool> more(sessions.size(), false);
   bool anyMore = false;
   while (!done() && (NowNs() < deadlineNs))
   {
      if ((poll(fds.data(), fds.size(), anyMore ? 0 : POLL_SLICE_MS) <= 0) && !anyMore)
         continue;
      anyMore = false;
      for (size_t i = 0; i < fds.size(); i++)
      {
         if ((fds[i].revents == 0) && !more[i])
            continue;
         more[i] = (sessions[i]->readSome(most) == most);
         anyMore = anyMore || more[i];
         if (!sessions[i]->isConnected())
            fds[i].fd = -1; // ended: poll skips it
         onReadable(i);
      }
   }
}
} // namespace

double Percentile(std::vector<double> values, double fraction)
{
   if (values.empty())
      return 0;
   size_t index = std::min(values.size() - 1, static_cast<size_t>(fraction * static_cast<double>(values.size())));
   std::nth_element(values.begin(), values.begin() + static_cast<ptrdiff_t>(index), values.end());
   return values[index];
}

std::vector<OVCPTestClient *> SessionSwarm::share(int thread)
{
   std::vector<OVCPTestClient *> sessions;
   for (size_t i = static_cast<size_t>(thread); i < m_sessions.size(); i += static_cast<size_t>(m_threads))
      sessions.push_back(m_sessions[i].get());
   return sessions;
}

bool SessionSwarm::connect(uint16_t port, int sessions, bool encrypted)
{
   m_sessions.clear();
   for (int i = 0; i < sessions; i++)
      m_sessions.push_back(std::make_unique<OVCPTestClient>());
   std::atomic<int> failed{0};
   OnThreads(m_threads,
             [&](int thread)
             {
                for (OVCPTestClient *session : share(thread))
                {
                   if (!session->connect(InetAddress::LOOPBACK, port) || (encrypted && (session->startEncryption() != RCC_SUCCESS)))
                      failed++;
                }
             });
   return failed == 0;
}

bool SessionSwarm::addSlowReader(uint16_t port, bool encrypted)
{
   m_slowReader = std::make_unique<OVCPTestClient>();
   if (!m_slowReader->connect(InetAddress::LOOPBACK, port) || (encrypted && (m_slowReader->startEncryption() != RCC_SUCCESS)))
      return false;
   // A fixed buffer also stops the system from growing it (to tens of
   // megabytes) while the pushes pile up.
   int size = SLOW_READER_BUFFER;
   return setsockopt(m_slowReader->socket(), SOL_SOCKET, SO_RCVBUF, &size, sizeof(size)) == 0;
}

RequestFigures SessionSwarm::runRequests(uint16_t moduleCode, int requestsPerSession, uint32_t limitMs)
{
   return runClosedLoop(
       [moduleCode](int done, uint32_t id) { return OVCPMessage((done % 2 == 0) ? static_cast<uint16_t>(CMD_KEEPALIVE) : moduleCode, id); },
       requestsPerSession, limitMs);
}

RequestFigures SessionSwarm::runRepeated(const OVCPMessage &request, uint32_t limitMs)
{
   return runClosedLoop(
       [&request](int, uint32_t id)
       {
          OVCPMessage msg(request);
          msg.setId(id);
          return msg;
       },
       -1, limitMs);
}

RequestFigures SessionSwarm::runClosedLoop(const std::function<OVCPMessage(int done, uint32_t id)> &next, int requestsPerSession,
                                           uint32_t limitMs)
{
   std::vector<std::vector<double>> latencies(static_cast<size_t>(m_threads));
   std::atomic<int64_t> unanswered{0};
   double cpuBefore = ProcessCpuSeconds();
   int64_t start = NowNs();
   int64_t deadline = start + static_cast<int64_t>(limitMs) * 1000000;
   bool untilDeadline = requestsPerSession < 0;
   OnThreads(m_threads,
             [&](int thread)
             {
                std::vector<OVCPTestClient *> sessions = share(thread);
                std::vector<uint32_t> pending(sessions.size());
                std::vector<int64_t> sentAt(sessions.size());
                std::vector<int> done(sessions.size(), 0);
                size_t finished = 0;
                auto sendNext = [&](size_t i)
                {
                   OVCPMessage msg = next(done[i], sessions[i]->newRequestId());
                   pending[i] = msg.getId();
                   sentAt[i] = NowNs();
                   if (!sessions[i]->send(msg))
                      pending[i] = 0;
                };
                for (size_t i = 0; i < sessions.size(); i++)
                   sendNext(i);
                PollSessions(
                    sessions, deadline, [&] { return !untilDeadline && (finished == sessions.size()); },
                    [&](size_t i)
                    {
                       if ((pending[i] == 0) || (sessions[i]->takeReply(pending[i]) == nullptr))
                          return;
                       latencies[static_cast<size_t>(thread)].push_back(static_cast<double>(NowNs() - sentAt[i]) / 1e6);
                       pending[i] = 0;
                       if (untilDeadline || (++done[i] < requestsPerSession))
                          sendNext(i);
                       else
                          finished++;
                    });
                for (size_t i = 0; i < sessions.size(); i++)
                   unanswered += untilDeadline ? ((pending[i] != 0) ? 1 : 0) : requestsPerSession - done[i];
             });
   double seconds = static_cast<double>(NowNs() - start) / 1e9;
   double cpu = ProcessCpuSeconds() - cpuBefore;
   std::vector<double> all;
   for (const auto &part : latencies)
      all.insert(all.end(), part.begin(), part.end());
   RequestFigures figures;
   figures.answered = static_cast<int64_t>(all.size());
   figures.unanswered = unanswered;
   figures.requestsPerSecond = static_cast<double>(all.size()) / seconds;
   figures.p99Ms = Percentile(all, 0.99);
   figures.cpuUsPerRequest = all.empty() ? 0 : cpu * 1e6 / static_cast<double>(all.size());
   return figures;
}

PushFigures SessionSwarm::receivePushes(BenchTarget *target, int count, uint32_t intervalMs, size_t payloadSize, uint32_t limitMs)
{
   std::vector<uint8_t> payload(payloadSize, 0x5A);
   PushStream stream{CMD_NOTIFY, [](const OVCPMessage &msg) { return msg.getFieldAsUInt32(VID_NOTIFICATION_DATA); },
                     [&](uint32_t seq)
                     {
                        OVCPMessage msg(CMD_NOTIFY, 0);
                        msg.setField(VID_NOTIFICATION_CODE, static_cast<uint32_t>(0));
                        msg.setField(VID_NOTIFICATION_DATA, seq);
                        msg.setField(VID_FILE_DATA, payload.data(), payload.size());
                        target->push(msg);
                     }};
   return receive(stream, count, 1, intervalMs * 1000, limitMs);
}

PushFigures SessionSwarm::receive(const PushStream &stream, int count, int pushers, uint32_t intervalUs, uint32_t limitMs)
{
   std::vector<std::atomic<int64_t>> pushedAt(static_cast<size_t>(count));
   // A server whose pushes wait on the slow reader stops being pushed to at
   // the deadline; what it did not deliver counts as missing.
   int64_t start = NowNs();
   int64_t deadline = start + static_cast<int64_t>(count) * intervalUs * 1000 + static_cast<int64_t>(limitMs) * 1000000;
   std::vector<std::vector<double>> pushCalls(static_cast<size_t>(pushers));
   std::atomic<int64_t> lastPushEnd{start};
   uint64_t bytesBefore = bytesReceived();
   double cpuBefore = ProcessCpuSeconds();
   std::thread pushing(
       [&]
       {
          OnThreads(pushers,
                    [&](int thread)
                    {
                       for (int seq = thread; (seq < count) && (NowNs() < deadline); seq += pushers)
                       {
                          std::this_thread::sleep_until(std::chrono::steady_clock::time_point(
                              std::chrono::nanoseconds(start + static_cast<int64_t>(seq) * intervalUs * 1000)));
                          int64_t at = NowNs();
                          pushedAt[static_cast<size_t>(seq)] = at;
                          stream.push(static_cast<uint32_t>(seq));
                          int64_t end = NowNs();
                          pushCalls[static_cast<size_t>(thread)].push_back(static_cast<double>(end - at) / 1e6);
                          for (int64_t last = lastPushEnd; (end > last) && !lastPushEnd.compare_exchange_weak(last, end);)
                             ;
                       }
                    });
       });
   std::vector<std::vector<double>> delays(static_cast<size_t>(m_threads));
   std::atomic<int64_t> driverCpuNs{0};
   OnThreads(m_threads,
             [&](int thread)
             {
                int64_t cpuStart = ThreadCpuNs();
                std::vector<OVCPTestClient *> sessions = share(thread);
                std::vector<int> received(sessions.size(), 0);
                size_t finished = 0;
                PollSessions(
                    sessions, deadline, [&] { return finished == sessions.size(); },
                    [&](size_t i)
                    {
                       while (std::unique_ptr<OVCPMessage> msg = sessions[i]->takeUnsolicited(stream.code))
                       {
                          uint32_t seq = stream.seqOf(*msg);
                          if (seq >= static_cast<uint32_t>(count))
                             continue;
                          delays[static_cast<size_t>(thread)].push_back(static_cast<double>(NowNs() - pushedAt[seq]) / 1e6);
                          if (++received[i] == count)
                             finished++;
                       }
                    });
                driverCpuNs += ThreadCpuNs() - cpuStart;
             });
   pushing.join();
   PushFigures figures;
   figures.processCpuSeconds = ProcessCpuSeconds() - cpuBefore;
   figures.driverCpuSeconds = static_cast<double>(driverCpuNs.load()) / 1e9;
   figures.bytesReceived = bytesReceived() - bytesBefore;
   std::vector<double> all;
   for (const auto &part : delays)
      all.insert(all.end(), part.begin(), part.end());
   std::vector<double> calls;
   for (const auto &part : pushCalls)
      calls.insert(calls.end(), part.begin(), part.end());
   figures.received = static_cast<int64_t>(all.size());
   figures.pushed = static_cast<int64_t>(calls.size());
   figures.pushCallP50Ms = Percentile(calls, 0.5);
   figures.pushesPerSecond = static_cast<double>(calls.size()) / (static_cast<double>(lastPushEnd.load() - start) / 1e9);
   figures.missing = static_cast<int64_t>(m_sessions.size()) * count - figures.received;
   // A push that never came is later than any that did.
   all.insert(all.end(), static_cast<size_t>(figures.missing), std::numeric_limits<double>::infinity());
   figures.p99Ms = Percentile(all, 0.99);
   return figures;
}

void SessionSwarm::discardArrived(uint32_t quietMs, uint32_t limitMs)
{
   int64_t deadline = NowNs() + static_cast<int64_t>(limitMs) * 1000000;
   OnThreads(m_threads,
             [&](int thread)
             {
                std::vector<OVCPTestClient *> sessions = share(thread);
                int64_t lastArrival = NowNs();
                PollSessions(
                    sessions, deadline, [&] { return NowNs() - lastArrival > static_cast<int64_t>(quietMs) * 1000000; },
                    [&](size_t i)
                    {
                       while (sessions[i]->takeUnsolicited() != nullptr)
                          ;
                       lastArrival = NowNs();
                    });
             });
}

DriveFigures SessionSwarm::drive(const std::function<void(size_t, OVCPTestClient &)> &begin,
                                 const std::function<bool(size_t, OVCPTestClient &)> &arrived, uint32_t limitMs)
{
   int64_t deadline = NowNs() + static_cast<int64_t>(limitMs) * 1000000;
   std::atomic<int64_t> unfinished{0};
   std::atomic<int64_t> driverCpuNs{0};
   OnThreads(m_threads,
             [&](int thread)
             {
                int64_t cpuStart = ThreadCpuNs();
                std::vector<OVCPTestClient *> sessions = share(thread);
                // share(thread) holds the sessions thread, thread + threads, ...
                auto indexOf = [&](size_t i) { return static_cast<size_t>(thread) + i * static_cast<size_t>(m_threads); };
                for (size_t i = 0; i < sessions.size(); i++)
                   begin(indexOf(i), *sessions[i]);
                std::vector<bool> done(sessions.size(), false);
                size_t finished = 0;
                PollSessions(
                    sessions, deadline, [&] { return finished == sessions.size(); },
                    [&](size_t i)
                    {
                       if (!done[i] && arrived(indexOf(i), *sessions[i]))
                       {
                          done[i] = true;
                          finished++;
                       }
                    },
                    DRIVE_READ_BATCH);
                unfinished += static_cast<int64_t>(sessions.size() - finished);
                driverCpuNs += ThreadCpuNs() - cpuStart;
             });
   return {unfinished.load(), static_cast<double>(driverCpuNs.load()) / 1e9};
}

uint64_t SessionSwarm::bytesReceived() const
{
   uint64_t bytes = 0;
   for (const auto &session : m_sessions)
      bytes += SocketBytesReceived(session->socket());
   return bytes;
}
