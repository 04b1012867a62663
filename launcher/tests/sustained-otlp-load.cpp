// The full-rate OTLP senders of the durability tests (sustained-otlp-load.h).
#include "sustained-otlp-load.h"

#include "otlp-objects.h"

#include <algorithm>
#include <map>
#include <set>

namespace
{
constexpr int SENDERS = 4;
// Also the number of items made for each node. pointsOwed multiplies by this constant while
// roundsNotStored goes by the node's item count, so the two have to agree.
constexpr int POINTS_PER_REQUEST = 250;
// 50,000 points for each sender: several seconds of sending on an idle
// machine, and a bounded count to check on a busy one.
constexpr int MAX_ROUNDS = 6000;
// Answers guard against a hang; a killed server answers nothing at once.
constexpr long SENDER_TIMEOUT_S = 30;
// Times start an hour back, so that the points of every round are in the past.
constexpr int64_t FIRST_TIME_BACK_S = 3600;

uint64_t FirstTimeNs()
{
   // Cut to whole seconds, so the first time is a multiple of 1,000,000,000 ns and loses nothing
   // when it is expressed in milliseconds.
   auto now = std::chrono::duration_cast<std::chrono::seconds>(WallClock::now().time_since_epoch()).count();
   return static_cast<uint64_t>(now - FIRST_TIME_BACK_S) * 1000000000ULL;
}
} // namespace

// An id of 0 means that the server refused the node or item. The result is then empty, never a
// shorter list, so a caller need only check for that.
std::vector<PlainNode> MakePlainNodes(const WebEndpoint &endpoint, const std::string &token)
{
   std::vector<PlainNode> nodes;
   for (int n = 0; n < SENDERS; n++)
   {
      PlainNode node{MakeQuietNode(endpoint, token, n), {}};
      for (int m = 0; (node.nodeId != 0) && (m < POINTS_PER_REQUEST); m++)
      {
         node.itemIds.push_back(MakeOtlpItem(endpoint, token, node.nodeId, "\"name\":\"" + BenchMetricName(m) + "\""));
         if (node.itemIds.back() == 0)
            return {};
      }
      if (node.nodeId == 0)
         return {};
      nodes.push_back(node);
   }
   return nodes;
}

// m_answers gets its full size here, one list for each sender, so the threads can index it while
// it never grows. All senders share one first time.
SustainedOtlpLoad::SustainedOtlpLoad(const WebEndpoint &endpoint, const std::string &token, const std::vector<PlainNode> &nodes)
    : m_nodes(nodes), m_answers(nodes.size())
{
   uint64_t firstTimeNs = FirstTimeNs();
   for (size_t n = 0; n < nodes.size(); n++)
   {
      PlainSender sender;
      sender.url = "http://" + endpoint.address + ":" + std::to_string(endpoint.port) + "/otlp-backend/v1/metrics";
      sender.token = token;
      sender.node = static_cast<int>(n);
      sender.points = POINTS_PER_REQUEST;
      sender.firstTimeNs = firstTimeNs;
      sender.timeoutSeconds = SENDER_TIMEOUT_S;
      m_senders.push_back(sender);
   }
}

// Destroying a thread that was not joined would end the program. After an earlier stop() the list
// is empty and this does nothing.
SustainedOtlpLoad::~SustainedOtlpLoad()
{
   stop();
}

void SustainedOtlpLoad::start()
{
   // Set before the first thread exists; a thread that still saw false would send nothing.
   m_running = true;
   for (size_t s = 0; s < m_senders.size(); s++)
   {
      // The index is captured by value because the loop variable changes while the threads run.
      m_threads.emplace_back(
          [this, s]
          {
             int rounds = 0;
             PostPlainRounds(
                 m_senders[s], [&] { return m_running && (rounds < MAX_ROUNDS); },
                 [&](int round, long status)
                 {
                    // The answer to round 5999 makes this 6000, which ends the sending.
                    rounds = round + 1;
                    std::lock_guard<std::mutex> guard(m_lock);
                    // The moment is taken after the answer has arrived, so it can only be late: a
                    // round near the kill may be left out of those owed, but is not counted too
                    // early.
                    m_answers[s].push_back(PlainRoundAnswer{round, status, WallClock::now()});
                 });
          });
   }
}

void SustainedOtlpLoad::stop()
{
   // Only keeps further rounds from starting; the join below waits for the current one.
   m_running = false;
   for (std::thread &thread : m_threads)
      thread.join();
   m_threads.clear();
}

// Takes the lock itself, and std::mutex is not recursive, so a caller must not hold it.
std::vector<int> SustainedOtlpLoad::roundsOwed(size_t sender, WallClock::time_point answeredBefore) const
{
   std::vector<int> rounds;
   std::lock_guard<std::mutex> guard(m_lock);
   for (const PlainRoundAnswer &answer : m_answers[sender])
   {
      if (answer.status == 200 && answer.answered < answeredBefore)
         rounds.push_back(answer.round);
   }
   return rounds;
}

size_t SustainedOtlpLoad::pointsOwed(WallClock::time_point answeredBefore) const
{
   size_t points = 0;
   // With three rounds owed by each of four senders this gives 4 * 3 * 250 = 3000.
   for (size_t s = 0; s < m_senders.size(); s++)
      points += roundsOwed(s, answeredBefore).size() * POINTS_PER_REQUEST;
   return points;
}

size_t SustainedOtlpLoad::requestsAnswered(long status) const
{
   size_t count = 0;
   std::lock_guard<std::mutex> guard(m_lock);
   for (const std::vector<PlainRoundAnswer> &answers : m_answers)
   {
      for (const PlainRoundAnswer &answer : answers)
         count += (answer.status == status) ? 1 : 0;
   }
   return count;
}

std::vector<std::string> SustainedOtlpLoad::roundsNotStored(WallClock::time_point answeredBefore, const RowReader &rows) const
{
   std::vector<std::string> missing;
   for (size_t s = 0; s < m_senders.size(); s++)
   {
      // A round's points share its time; the table is named by the node's
      // id, a number of the server's.
      std::set<std::string> counts = rows("SELECT idata_timestamp,count(DISTINCT item_id) FROM idata_" +
                                          std::to_string(m_nodes[s].nodeId) + " GROUP BY idata_timestamp");
      std::map<std::string, size_t> stored;
      // Splits a row such as "1700000000000|250" into the round's time and its count of different
      // items; a point stored twice cannot hide a lacking one.
      for (const std::string &line : counts)
         stored[line.substr(0, line.find('|'))] = std::stoul(line.substr(line.find('|') + 1));
      for (int round : roundsOwed(s, answeredBefore))
      {
         // A time without rows reads as 0, so the whole round is lacking. The min keeps the
         // unsigned difference from wrapping. With 247 of 250 items stored, round 12 of sender 0
         // is reported as "0/12 (3)".
         size_t lacking = m_nodes[s].itemIds.size() - std::min(m_nodes[s].itemIds.size(), stored[std::to_string(PlainRoundTimeMs(m_senders[s], round))]);
         if (lacking > 0)
            missing.push_back(std::to_string(s) + "/" + std::to_string(round) + " (" + std::to_string(lacking) + ")");
      }
   }
   return missing;
}
