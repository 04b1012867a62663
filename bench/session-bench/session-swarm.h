// Many sessions of the session tests' client on one loopback port, driven
// by a few threads that each poll their share of the sockets: a closed loop
// of requests (one outstanding per session) for the request rate, and the
// reception of pushes for their delay, the CPU it took and the bytes that
// came. Every loop is bounded in time.
#pragma once

#include "bench-target.h"

#include <ovcp-test-client.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct RequestFigures
{
   double requestsPerSecond = 0;
   double p99Ms = 0;
   // CPU of the whole process (server and driver) per answered request.
   double cpuUsPerRequest = 0;
   int64_t answered = 0;
   int64_t unanswered = 0; // still waiting when the time ran out
};

struct PushFigures
{
   double p99Ms = 0; // from the push call to its reading; infinite when over 1% never came
   int64_t received = 0;
   int64_t missing = 0;
   int64_t pushed = 0;       // pushes the server took before the deadline
   double pushCallP50Ms = 0; // how long the server's fan-out held the pushing thread
   double pushesPerSecond = 0;
   // CPU of the whole process, and of the driver's reading threads in it,
   // from the first push until every session had all or the time ran out.
   double processCpuSeconds = 0;
   double driverCpuSeconds = 0;
   uint64_t bytesReceived = 0; // by the sessions, as their sockets count them
};

struct DriveFigures
{
   int64_t unfinished = 0; // sessions not done when the time ran out
   double driverCpuSeconds = 0;
};

// What a swarm is pushed: the target's push(seq) makes the server send each
// session a message of that code, from which seqOf reads seq back.
struct PushStream
{
   uint16_t code;
   std::function<uint32_t(const OVCPMessage &msg)> seqOf;
   std::function<void(uint32_t seq)> push;
};

class SessionSwarm
{
 public:
   explicit SessionSwarm(int threads) : m_threads(threads) {}

   // False when a session could not connect or exchange its key.
   bool connect(uint16_t port, int sessions, bool encrypted);
   // A session that reads nothing more once connected, its receive buffer
   // made small, so that what the server sends it piles up.
   bool addSlowReader(uint16_t port, bool encrypted);
   // Each session sends requestsPerSession requests, keep-alives and
   // moduleCode by turns, the next one when the last was answered.
   RequestFigures runRequests(uint16_t moduleCode, int requestsPerSession, uint32_t limitMs);
   // Each session sends a copy of the request (under a new id) whenever the
   // last was answered, until limitMs ran out.
   RequestFigures runRepeated(const OVCPMessage &request, uint32_t limitMs);
   // The target pushes count CMD_NOTIFY messages, intervalMs apart, each
   // with payloadSize bytes; the figures are of the sessions that read.
   PushFigures receivePushes(BenchTarget *target, int count, uint32_t intervalMs, size_t payloadSize, uint32_t limitMs);
   // The stream's pushes 0 .. count - 1, due intervalUs apart from the
   // first, shared by turns among that many pushing threads (a fan-out
   // that takes longer than the interval falls behind on one thread).
   PushFigures receive(const PushStream &stream, int count, int pushers, uint32_t intervalUs, uint32_t limitMs);
   // Reads and drops what the sessions are sent until none was sent for
   // quietMs (or limitMs passed), so that a run's late messages do not
   // count in the next.
   void discardArrived(uint32_t quietMs, uint32_t limitMs);
   // begin(index, client) for every session, then arrived(index, client)
   // each time something came for it, on the driver threads, until every
   // arrived said its session is done or the time ran out.
   DriveFigures drive(const std::function<void(size_t, OVCPTestClient &)> &begin,
                      const std::function<bool(size_t, OVCPTestClient &)> &arrived, uint32_t limitMs);
   size_t size() const { return m_sessions.size(); }
   uint64_t bytesReceived() const;

 private:
   // The closed loop of both: next makes a session's request after done
   // answered ones; requestsPerSession below 0 runs until the time is out.
   RequestFigures runClosedLoop(const std::function<OVCPMessage(int done, uint32_t id)> &next, int requestsPerSession, uint32_t limitMs);
   // The sessions of one driver thread.
   std::vector<OVCPTestClient *> share(int thread);

   int m_threads;
   std::vector<std::unique_ptr<OVCPTestClient>> m_sessions;
   std::unique_ptr<OVCPTestClient> m_slowReader;
};

// The value below which that fraction of the values lies.
double Percentile(std::vector<double> values, double fraction);
