// A client's steady load of writes on a server's web API, for the tests of
// what survives a fault: creations of containers and pushes of values to
// one push item, taking turns at a fixed rate, one request at a time, each
// answer recorded with the moments it was sent and answered. A request that
// the server leaves unanswered (killed, stopped) delays the next by its
// time-out. The answers may be read while the load runs.
#pragma once

#include "web-api-client.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using WallClock = std::chrono::system_clock;

enum class WriteKind
{
   CREATION,
   PUSH
};

struct WriteAnswer
{
   WriteKind kind;
   WallClock::time_point sent, answered;
   int status;        // 0 when no answer came
   uint32_t objectId; // a creation's id from its Location; 0 for pushes
   std::string name;  // the name a creation asked for
   int64_t value;     // the value a push sent
};

struct PushItem
{
   uint32_t objectId, itemId;
};

// Containers are made below "Infrastructure services".
constexpr uint32_t CONTAINER_PARENT_ID = 2;
constexpr int WRITES_PER_SECOND = 20;

class WriteLoad
{
 public:
   // Names begin with the prefix, so two loads of one test never make the
   // same name; values count up from firstValue.
   WriteLoad(const WebEndpoint &endpoint, const std::string &token, const PushItem &item, const std::string &prefix,
             int64_t firstValue = 1);
   ~WriteLoad();
   WriteLoad(const WriteLoad &) = delete;
   WriteLoad &operator=(const WriteLoad &) = delete;

   void start();
   // Waits for the request in flight.
   void stop();
   std::vector<WriteAnswer> answers() const;

 private:
   void run();
   WriteAnswer send(int64_t sequence) const;

   WebEndpoint m_endpoint;
   std::string m_token;
   PushItem m_item;
   std::string m_prefix;
   int64_t m_firstValue;
   std::atomic<bool> m_running{false};
   std::thread m_thread;
   mutable std::mutex m_lock;
   std::vector<WriteAnswer> m_answers;
};

// The creations answered 201: id -> name asked for.
std::map<uint32_t, std::string> AcknowledgedCreations(const std::vector<WriteAnswer> &answers);
// The values of pushes answered 204 and sent before the moment.
std::vector<int64_t> AcknowledgedPushes(const std::vector<WriteAnswer> &answers, WallClock::time_point sentBefore);
// Creation answers 2xx that were answered within [from, to).
std::vector<WriteAnswer> CreationsAnsweredAsDone(const std::vector<WriteAnswer> &answers, WallClock::time_point from,
                                                 WallClock::time_point to);

// A container made with one request; its id, 0 when refused.
uint32_t CreateContainer(const WebEndpoint &endpoint, const std::string &token, const std::string &name);
