// Background tasks: long jobs run on a thread pool whose progress callers can
// follow by identifier (a client asking for the state of an export, the
// console listing running tasks). The registry keeps every task from creation
// until its retention time after it finished has passed.
//
// Thread-safe. A task body runs once on a pool worker and reports through the
// BackgroundTask it receives: progress (0..100) and, on failure, a reason.
#pragma once

#include "ovstring.h"
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class ThreadPool;

enum class BackgroundTaskState : int
{
   PENDING = 0,
   RUNNING = 1,
   COMPLETED = 2,
   FAILED = 3
};

class BackgroundTask
{
   const uint64_t m_id;
   String m_description;
   std::atomic<BackgroundTaskState> m_state{BackgroundTaskState::PENDING};
   std::atomic<int> m_progress{0};
   mutable std::mutex m_reasonLock;
   String m_failureReason;
   std::function<bool(BackgroundTask *)> m_body;
   uint32_t m_retentionTime;
   std::atomic<int64_t> m_completionTime{0}; // seconds since 1970; 0 while not finished

public:
   BackgroundTask(uint64_t id, std::function<bool(BackgroundTask *)> body, const wchar_t *description, uint32_t retentionTime);
   BackgroundTask(const BackgroundTask &) = delete;
   BackgroundTask &operator=(const BackgroundTask &) = delete;

   uint64_t getId() const { return m_id; }
   const String &getDescription() const { return m_description; }
   BackgroundTaskState getState() const { return m_state; }
   int getProgress() const { return m_progress; }
   String getFailureReason() const;
   // Seconds since 1970; 0 while the task has not finished.
   int64_t getCompletionTime() const { return m_completionTime; }
   bool isFinished() const;
   bool isExpired(int64_t now) const;

   // Clamped to 0..100.
   void markProgress(int progress);
   // Records why the task failed; returns false so a body can end with
   // "return task->failure(...)".
   bool failure(const wchar_t *format, ...);

   // Runs the body and records the outcome; used by the pool request.
   void run();
};

// Queues the body on the pool. retentionTime: seconds the finished task stays
// findable (0 = ten minutes). Null when the pool is null.
std::shared_ptr<BackgroundTask> CreateBackgroundTask(ThreadPool *pool, std::function<bool(BackgroundTask *)> body,
                                                     const wchar_t *description, uint32_t retentionTime = 0);
// The same, serialised on the pool under the key.
std::shared_ptr<BackgroundTask> CreateSerializedBackgroundTask(ThreadPool *pool, const wchar_t *key, std::function<bool(BackgroundTask *)> body,
                                                               const wchar_t *description, uint32_t retentionTime = 0);

// Empty when no task has that identifier (or it has expired).
std::shared_ptr<BackgroundTask> GetBackgroundTask(uint64_t id);
// Every task in the registry, ordered by identifier.
std::vector<std::shared_ptr<BackgroundTask>> GetBackgroundTasks();
