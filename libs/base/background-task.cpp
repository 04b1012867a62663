// Background tasks and their registry: jobs run on a thread pool, found by identifier with their
// progress and failure reason until the retention time after they finished has passed.
#include "ovbgtask.h"
#include "ovthreadpool.h"

#include <map>
#include <mutex>

static const uint32_t DEFAULT_RETENTION_TIME = 600;

static std::mutex s_registryLock;
static std::map<uint64_t, std::shared_ptr<BackgroundTask>> s_registry;
static uint64_t s_nextId = 1;

BackgroundTask::BackgroundTask(uint64_t id, std::function<bool(BackgroundTask *)> body, const wchar_t *description, uint32_t retentionTime)
    : m_id(id), m_description((description != nullptr) ? description : L""), m_body(std::move(body)),
      m_retentionTime((retentionTime != 0) ? retentionTime : DEFAULT_RETENTION_TIME)
{
}

String BackgroundTask::getFailureReason() const
{
   std::lock_guard<std::mutex> guard(m_reasonLock);
   return m_failureReason;
}

bool BackgroundTask::failure(const wchar_t *format, ...)
{
   StringBuffer reason;
   va_list args;
   va_start(args, format);
   reason.appendFormattedStringV(format, args);
   va_end(args);
   std::lock_guard<std::mutex> guard(m_reasonLock);
   m_failureReason = std::move(reason);
   return false;
}

void BackgroundTask::markProgress(int progress)
{
   m_progress = std::min(std::max(progress, 0), 100);
}

bool BackgroundTask::isFinished() const
{
   BackgroundTaskState state = m_state;
   return state == BackgroundTaskState::COMPLETED || state == BackgroundTaskState::FAILED;
}

bool BackgroundTask::isExpired(int64_t now) const
{
   int64_t completed = m_completionTime;
   return completed != 0 && now - completed >= m_retentionTime;
}

void BackgroundTask::run()
{
   m_state = BackgroundTaskState::RUNNING;
   bool success = m_body(this);
   m_body = nullptr;
   if (success)
      m_progress = 100;
   m_completionTime = time(nullptr);
   m_state = success ? BackgroundTaskState::COMPLETED : BackgroundTaskState::FAILED;
}

// Caller holds the registry lock.
static void RemoveExpiredTasks()
{
   int64_t now = time(nullptr);
   for (auto it = s_registry.begin(); it != s_registry.end();)
      it = it->second->isExpired(now) ? s_registry.erase(it) : std::next(it);
}

static std::shared_ptr<BackgroundTask> RegisterTask(std::function<bool(BackgroundTask *)> &&body, const wchar_t *description, uint32_t retentionTime)
{
   std::lock_guard<std::mutex> guard(s_registryLock);
   RemoveExpiredTasks();
   auto task = std::make_shared<BackgroundTask>(s_nextId++, std::move(body), description, retentionTime);
   s_registry.emplace(task->getId(), task);
   return task;
}

std::shared_ptr<BackgroundTask> CreateBackgroundTask(ThreadPool *pool, std::function<bool(BackgroundTask *)> body, const wchar_t *description,
                                                     uint32_t retentionTime)
{
   if (pool == nullptr)
      return nullptr;
   auto task = RegisterTask(std::move(body), description, retentionTime);
   ThreadPoolExecute(pool, [task] { task->run(); });
   return task;
}

std::shared_ptr<BackgroundTask> CreateSerializedBackgroundTask(ThreadPool *pool, const wchar_t *key, std::function<bool(BackgroundTask *)> body,
                                                               const wchar_t *description, uint32_t retentionTime)
{
   if (pool == nullptr)
      return nullptr;
   auto task = RegisterTask(std::move(body), description, retentionTime);
   ThreadPoolExecuteSerialized(pool, key, [task] { task->run(); });
   return task;
}

std::shared_ptr<BackgroundTask> GetBackgroundTask(uint64_t id)
{
   std::lock_guard<std::mutex> guard(s_registryLock);
   RemoveExpiredTasks();
   auto it = s_registry.find(id);
   return (it != s_registry.end()) ? it->second : nullptr;
}

std::vector<std::shared_ptr<BackgroundTask>> GetBackgroundTasks()
{
   std::lock_guard<std::mutex> guard(s_registryLock);
   RemoveExpiredTasks();
   std::vector<std::shared_ptr<BackgroundTask>> tasks;
   tasks.reserve(s_registry.size());
   for (const auto &entry : s_registry)
      tasks.push_back(entry.second);
   return tasks;
}
