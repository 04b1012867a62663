// The HFCL data readers: one thread per domain that merges the metric reads
// of all threads into "devices/get-ap-data/" calls of at most 64 serial
// numbers. A caller waits at most the request time-out for its answer, so a
// stuck controller or a long queue never holds a poller for good.
#include "hfcl.h"
#include "wlanlink.h"

#include <ovcore-classes-wirelessdomain.h>
#include <ovlog.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
struct DataReaderRequest
{
   std::string serial;
   json_t *result = nullptr;
   bool done = false;

   ~DataReaderRequest() { json_decref(result); }
};

// A null request in the queue stops the reader.
class DataReader
{
 public:
   explicit DataReader(std::shared_ptr<WirelessDomain> domain) : m_domain(std::move(domain)) { m_thread = std::thread([this] { run(); }); }

   void enqueue(const std::shared_ptr<DataReaderRequest> &request)
   {
      std::lock_guard<std::mutex> guard(m_lock);
      m_queue.push_back(request);
      m_wakeUp.notify_all();
   }

   // The stop marker, the thread's end, and the requests it left.
   void stop()
   {
      enqueue(nullptr);
      m_thread.join();
      std::lock_guard<std::mutex> guard(m_lock);
      for (const auto &request : m_queue)
      {
         if (request != nullptr)
            complete(request);
      }
      m_queue.clear();
   }

   // The request's answer once done, or null when the reader did not get
   // to it within one transfer in progress, the longest batch collection
   // (a second for each of 64 requests) and its own transfer.
   json_t *wait(const std::shared_ptr<DataReaderRequest> &request)
   {
      std::unique_lock<std::mutex> guard(m_lock);
      m_done.wait_for(guard, std::chrono::seconds(2 * BridgeRequestTimeout() + 64), [&] { return request->done; });
      return request->done ? json_incref(request->result) : nullptr;
   }

 private:
   void complete(const std::shared_ptr<DataReaderRequest> &request)
   {
      request->done = true;
      m_done.notify_all();
   }

   // The next request, waiting at most the given time (forever when none).
   bool next(std::shared_ptr<DataReaderRequest> *request, const std::chrono::milliseconds *limit)
   {
      std::unique_lock<std::mutex> guard(m_lock);
      auto ready = [this] { return !m_queue.empty(); };
      if (limit == nullptr)
         m_wakeUp.wait(guard, ready);
      else if (!m_wakeUp.wait_for(guard, *limit, ready))
         return false;
      *request = m_queue.front();
      m_queue.pop_front();
      return true;
   }

   void readBatch(const std::vector<std::shared_ptr<DataReaderRequest>> &batch)
   {
      json_t *serials = json_array();
      for (const auto &request : batch)
         json_array_append_new(serials, json_string(request->serial.c_str()));
      json_t *body = json_pack("{s:o}", "serial_nos", serials);
      json_t *reply = HfclRequest(m_domain.get(), "devices/get-ap-data/", body);
      json_decref(body);
      json_t *data = json_is_object(reply) ? json_object_get(reply, "data") : nullptr;
      std::lock_guard<std::mutex> guard(m_lock);
      size_t index;
      json_t *element;
      json_array_foreach(data, index, element)
      {
         void *first = json_is_object(element) ? json_object_iter(element) : nullptr;
         if (first == nullptr)
            continue;
         const char *serial = json_object_iter_key(first);
         for (const auto &request : batch)
         {
            if ((request->result == nullptr) && (request->serial == serial))
            {
               request->result = json_incref(json_object_iter_value(first));
               break;
            }
         }
      }
      json_decref(reply);
      for (const auto &request : batch)
         complete(request);
   }

   void run()
   {
      ovlog_debug_tag(HFCL_DEBUG_TAG, 4, L"HFCL data reader for domain %ls [%u] started", m_domain->getName(), m_domain->getId());
      const std::chrono::milliseconds collectionWait(1000);
      bool stopping = false;
      while (!stopping)
      {
         std::shared_ptr<DataReaderRequest> request;
         next(&request, nullptr);
         if (request == nullptr)
            break;
         std::vector<std::shared_ptr<DataReaderRequest>> batch{request};
         while ((batch.size() < 64) && next(&request, &collectionWait))
         {
            if (request == nullptr)
            {
               stopping = true;
               break;
            }
            batch.push_back(request);
         }
         if (stopping)
         {
            std::lock_guard<std::mutex> guard(m_lock);
            for (const auto &r : batch)
               complete(r);
            break;
         }
         readBatch(batch);
      }
      ovlog_debug_tag(HFCL_DEBUG_TAG, 4, L"HFCL data reader for domain %ls [%u] stopped", m_domain->getName(), m_domain->getId());
   }

   std::shared_ptr<WirelessDomain> m_domain;
   std::mutex m_lock;
   std::condition_variable m_wakeUp;
   std::condition_variable m_done;
   std::deque<std::shared_ptr<DataReaderRequest>> m_queue;
   std::thread m_thread;
};

std::mutex s_readersLock;
std::map<uint32_t, std::shared_ptr<DataReader>> s_readers;
} // namespace

json_t *ReadAccessPointDataThroughReader(WirelessDomain *domain, const std::string &serial)
{
   std::shared_ptr<DataReader> reader;
   {
      std::lock_guard<std::mutex> guard(s_readersLock);
      std::shared_ptr<DataReader> &slot = s_readers[domain->getId()];
      if (slot == nullptr)
         slot = std::make_shared<DataReader>(std::static_pointer_cast<WirelessDomain>(domain->shared_from_this()));
      reader = slot;
   }
   auto request = std::make_shared<DataReaderRequest>();
   request->serial = serial;
   ovlog_debug_tag(HFCL_DEBUG_TAG, 8, L"ReadAccessPointData(%hs): waiting for controller response", serial.c_str());
   reader->enqueue(request);
   return reader->wait(request);
}

void HfclShutdown()
{
   std::lock_guard<std::mutex> guard(s_readersLock);
   for (auto &entry : s_readers)
      entry.second->stop();
   s_readers.clear();
}
