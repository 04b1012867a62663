// The write load of the durability tests (see write-load.h) and the
// selections of its answers that the tests check.
#include "write-load.h"

namespace
{
// A background thread alternates creation and push requests and appends each finished answer to
// m_answers under m_lock; the free functions below then filter a copy of that list. start launches
// run, run calls send once per time slot, and stop clears m_running and joins the thread. Answers
// are stored in sending order because one thread sends them all.
std::string ContainerRequest(const std::string &name)
{
   return "{\"class\":\"Container\",\"name\":\"" + name + "\",\"parentId\":" + std::to_string(CONTAINER_PARENT_ID) + "}";
}

bool IsDone(int status)
{
   return status >= 200 && status < 300;
}
} // namespace

WriteLoad::WriteLoad(const WebEndpoint &endpoint, const std::string &token, const PushItem &item, const std::string &prefix,
                     int64_t firstValue)
    : m_endpoint(endpoint), m_token(token), m_item(item), m_prefix(prefix), m_firstValue(firstValue)
{
}

WriteLoad::~WriteLoad()
{
   // Destroying a std::thread that is still joinable terminates the process, and the thread uses
   // this object's members.
   stop();
}

void WriteLoad::start()
{
   // Set before the thread starts, or run could see false and leave at once. An earlier thread
   // must have been joined by stop, since assigning over a joinable one terminates the process.
   m_running = true;
   m_thread = std::thread([this] { run(); });
}

void WriteLoad::stop()
{
   m_running = false;
   // Makes stop harmless before start and when the destructor calls it again.
   if (m_thread.joinable())
      m_thread.join();
}

std::vector<WriteAnswer> WriteLoad::answers() const
{
   std::lock_guard<std::mutex> guard(m_lock);
   return m_answers;
}

// Paced from the start, so a slow answer is made up by the next requests
// instead of lowering the rate.
void WriteLoad::run()
{
   auto begin = std::chrono::steady_clock::now();
   for (int64_t sequence = 0; m_running; sequence++)
   {
      // 20 writes a second give slots of 50 ms: request 3 is due 150 ms after begin. If it returns
      // at 400 ms, requests 4 to 8 are already due and go out without sleeping.
      std::this_thread::sleep_until(begin + sequence * std::chrono::milliseconds(1000 / WRITES_PER_SECOND));
      // stop may have come during the sleep; this spares one more request.
      if (!m_running)
         return;
      WriteAnswer answer = send(sequence);
      // Taken only after send returns, so answers() never waits for a request.
      std::lock_guard<std::mutex> guard(m_lock);
      m_answers.push_back(answer);
   }
}

WriteAnswer WriteLoad::send(int64_t sequence) const
{
   // The sent moment is stamped before the request goes out. Sequences 6 and 7 both halve to 3: a
   // creation named prefix-3, then a push of firstValue + 3.
   WriteAnswer answer{(sequence % 2 == 0) ? WriteKind::CREATION : WriteKind::PUSH, WallClock::now(), {}, 0, 0, "", 0};
   WebReply reply;
   if (answer.kind == WriteKind::CREATION)
   {
      answer.name = m_prefix + "-" + std::to_string(sequence / 2);
      reply = WebRequest(m_endpoint, "POST", "/v1/objects", m_token, ContainerRequest(answer.name));
      answer.objectId = LocatedId(reply);
   }
   else
   {
      answer.value = m_firstValue + sequence / 2;
      reply = WebRequest(m_endpoint, "POST", "/v1/push-data", m_token,
                         "[{\"objectId\":" + std::to_string(m_item.objectId) + ",\"dciId\":" + std::to_string(m_item.itemId) +
                             ",\"value\":" + std::to_string(answer.value) + "}]");
   }
   answer.answered = WallClock::now();
   answer.status = reply.status;
   return answer;
}

std::map<uint32_t, std::string> AcknowledgedCreations(const std::vector<WriteAnswer> &answers)
{
   std::map<uint32_t, std::string> created;
   for (const WriteAnswer &answer : answers)
   {
      if (answer.kind == WriteKind::CREATION && answer.status == 201)
         created[answer.objectId] = answer.name;
   }
   return created;
}

std::vector<int64_t> AcknowledgedPushes(const std::vector<WriteAnswer> &answers, WallClock::time_point sentBefore)
{
   std::vector<int64_t> values;
   for (const WriteAnswer &answer : answers)
   {
      // Judged by the sending moment, so a push sent earlier but answered after sentBefore still
      // counts.
      if (answer.kind == WriteKind::PUSH && answer.status == 204 && answer.sent < sentBefore)
         values.push_back(answer.value);
   }
   return values;
}

std::vector<WriteAnswer> CreationsAnsweredAsDone(const std::vector<WriteAnswer> &answers, WallClock::time_point from,
                                                 WallClock::time_point to)
{
   std::vector<WriteAnswer> done;
   for (const WriteAnswer &answer : answers)
   {
      // The end is exclusive, so adjoining windows do not count an answer twice.
      if (answer.kind == WriteKind::CREATION && IsDone(answer.status) && answer.answered >= from && answer.answered < to)
         done.push_back(answer);
   }
   return done;
}

uint32_t CreateContainer(const WebEndpoint &endpoint, const std::string &token, const std::string &name)
{
   WebReply reply = WebRequest(endpoint, "POST", "/v1/objects", token, ContainerRequest(name));
   return (reply.status == 201) ? LocatedId(reply) : 0;
}
