// Senders of OTLP plain points at full rate, for the tests of what a kill
// under a sustained load costs: a node of its own for each sender with an
// OTLP item for each point of a request, one keep-alive connection each
// (the benchmark's sender, plain-sender.h), every answer recorded with its
// moment. A sender stops at its bound of rounds, so a slow machine gets no
// more points than a fast one. The answers may be read while it runs.
#pragma once

#include "durability-findings.h"
#include "plain-sender.h"

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

struct PlainNode
{
   uint32_t nodeId;
   std::vector<uint32_t> itemIds; // of the request's points, in order
};

// The nodes made, each with its items; empty when one was refused.
std::vector<PlainNode> MakePlainNodes(const WebEndpoint &endpoint, const std::string &token);

struct PlainRoundAnswer
{
   int round;
   long status;
   WallClock::time_point answered;
};

class SustainedOtlpLoad
{
 public:
   SustainedOtlpLoad(const WebEndpoint &endpoint, const std::string &token, const std::vector<PlainNode> &nodes);
   ~SustainedOtlpLoad();
   SustainedOtlpLoad(const SustainedOtlpLoad &) = delete;
   SustainedOtlpLoad &operator=(const SustainedOtlpLoad &) = delete;

   void start();
   // Waits for the requests in flight.
   void stop();

   // Points of rounds answered 200 before the moment, which the server owes.
   size_t pointsOwed(WallClock::time_point answeredBefore) const;
   size_t requestsAnswered(long status) const;
   // "node/round" of every round owed of which a point is not stored, with
   // how many of its points are missing.
   std::vector<std::string> roundsNotStored(WallClock::time_point answeredBefore, const RowReader &rows) const;

 private:
   std::vector<int> roundsOwed(size_t sender, WallClock::time_point answeredBefore) const;

   std::vector<PlainNode> m_nodes;
   std::vector<PlainSender> m_senders;
   std::atomic<bool> m_running{false};
   std::vector<std::thread> m_threads;
   mutable std::mutex m_lock;
   std::vector<std::vector<PlainRoundAnswer>> m_answers; // of each sender
};
