// The registry of deployment jobs and the deployment manager thread: every
// known job by id, a queue on execution time, and the thread that hands due
// jobs to the "PACKAGE-MANAGER" pool.
#include "ovcore-comm-package-jobs.h"

#include "ovcore-objects-access-rights.h"
#include "ovcore-comm.h"
#include "ovcore-kernel-configvars.h"
#include "ovcore-kernel-index.h"
#include "ovcore-objects-classes.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-objects-lookup.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovdb.h>
#include <ovjson.h>
#include <ovlog.h>
#include <ovmutex.h>
#include <ovrcc.h>
#include <ovsrvflags.h>
#include <ovthread.h>
#include <ovthreadpool.h>

#include <queue>
#include <set>
#include <vector>

#define DEBUG_TAG L"packages"

namespace
{
struct LaterExecution
{
   bool operator()(const std::shared_ptr<PackageDeploymentJob> &a, const std::shared_ptr<PackageDeploymentJob> &b) const
   {
      return a->getExecutionTime() > b->getExecutionTime();
   }
};

SharedPointerIndex<PackageDeploymentJob> s_jobs;
std::priority_queue<std::shared_ptr<PackageDeploymentJob>, std::vector<std::shared_ptr<PackageDeploymentJob>>, LaterExecution> s_queue;
Mutex s_jobsLock;
Condition s_wakeup(true);
THREAD s_managerThread = INVALID_THREAD_HANDLE;

time_t SystemNow()
{
   return time(nullptr);
}

void SystemSleep(uint32_t seconds)
{
   ThreadSleepMs(seconds * 1000);
}

time_t (*s_now)() = SystemNow;
void (*s_sleep)(uint32_t) = SystemSleep;
} // namespace

void SetPackageDeploymentClock(time_t (*now)(), void (*sleep)(uint32_t seconds))
{
   s_now = (now != nullptr) ? now : SystemNow;
   s_sleep = (sleep != nullptr) ? sleep : SystemSleep;
}

time_t PackageDeploymentNow()
{
   return s_now();
}

void PackageDeploymentSleep(uint32_t seconds)
{
   s_sleep(seconds);
}

void RegisterPackageDeploymentJob(const std::shared_ptr<PackageDeploymentJob> &job)
{
   s_jobsLock.lock();
   s_jobs.put(job->getId(), job);
   s_queue.push(job);
   s_wakeup.set();
   s_jobsLock.unlock();
   job->notifyClients();
}

// Status writes that failed are tried again on every pass until they hold.
static void RetryUnsavedStatusWrites()
{
   s_jobs.forEach(
       [](PackageDeploymentJob *job)
       {
          if (!job->isStatusSaved() && job->retryStatusWrite())
             ovlog_debug_tag(DEBUG_TAG, 4, L"PackageDeploymentJob: status of job [%u] saved after earlier failure", job->getId());
          return EnumerationCallbackResult::CONTINUE;
       });
}

// Starts the due jobs; returns the milliseconds until the next one is due,
// at most 600.
static uint32_t StartDueJobs(ThreadPool *pool)
{
   time_t now = PackageDeploymentNow();
   uint32_t wait = 600;
   LockGuard guard(s_jobsLock);
   RetryUnsavedStatusWrites();
   while (!s_queue.empty())
   {
      std::shared_ptr<PackageDeploymentJob> job = s_queue.top();
      if (job->getExecutionTime() > now)
      {
         uint64_t due = static_cast<uint64_t>(job->getExecutionTime() - now) * 1000;
         if (due < wait)
            wait = static_cast<uint32_t>(due);
         break;
      }
      s_queue.pop();
      if (job->getStatus() == PackageDeploymentStatus::CANCELLED)
         continue;
      job->setStatus(PackageDeploymentStatus::PENDING);
      ThreadPoolExecuteTask(pool, [job]() { job->execute(); });
   }
   return wait;
}

static void PackageDeploymentManager()
{
   ovlog_debug_tag(DEBUG_TAG, 1, L"Package deployment manager started");
   int32_t maxThreads = ConfigReadInt(L"PackageDeployment.MaxThreads", 25);
   ThreadPool *pool = ThreadPoolCreate(L"PACKAGE-MANAGER", 2, (maxThreads < 3) ? 2 : maxThreads);
   uint32_t wait = 10;
   while ((g_flags & AF_SHUTDOWN) == 0)
   {
      s_wakeup.wait(wait);
      s_wakeup.reset();
      if ((g_flags & AF_SHUTDOWN) != 0)
         break;
      wait = StartDueJobs(pool);
   }
   ThreadPoolDestroy(pool);
   ovlog_debug_tag(DEBUG_TAG, 1, L"Package deployment manager stopped");
}

static const wchar_t s_jobColumns[] =
    L"id,j.pkg_id,node_id,user_id,creation_time,execution_time,completion_time,status,failure_reason,pkg_type,pkg_name,platform,version,"
    L"pkg_file,command,description,retry_count FROM package_deployment_jobs j LEFT OUTER JOIN agent_pkg p ON p.pkg_id=j.pkg_id";

void StartPackageDeploymentManager()
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   wchar_t query[1024];
   swprintf(query, 1024, L"SELECT %ls WHERE j.status IN (%d,%d)", s_jobColumns, static_cast<int>(PackageDeploymentStatus::SCHEDULED),
            static_cast<int>(PackageDeploymentStatus::PENDING));
   db_result_t *result = DBSelect(hdb, query);
   DBConnectionPoolReleaseConnection(hdb);
   if (result != nullptr)
   {
      int count = DBGetNumRows(result);
      for (int row = 0; row < count; row++)
      {
         auto job = std::make_shared<PackageDeploymentJob>(result, row);
         LockGuard guard(s_jobsLock);
         s_jobs.put(job->getId(), job);
         s_queue.push(job);
         if (job->getStatus() == PackageDeploymentStatus::PENDING)
            job->setStatus(PackageDeploymentStatus::SCHEDULED);
      }
      DBFreeResult(result);
   }
   s_managerThread = ThreadCreateEx(PackageDeploymentManager);
}

void StopPackageDeploymentManager()
{
   s_wakeup.set();
   ovlog_debug_tag(DEBUG_TAG, 2, L"Waiting for package deployment manager to stop");
   ThreadJoin(s_managerThread);
   s_managerThread = INVALID_THREAD_HANDLE;
}

static bool MayRead(uint32_t userId, uint32_t nodeId)
{
   if (userId == 0)
      return true;
   std::shared_ptr<NetObj> node = FindObjectById(nodeId, OBJECT_NODE);
   return (node != nullptr) && node->checkAccessRights(userId, ACCESS_READ);
}

static String JobHistoryQuery(int limit)
{
   wchar_t body[1024];
   swprintf(body, 1024, L"%ls WHERE j.status IN (%d,%d,%d) ORDER BY j.completion_time DESC", s_jobColumns,
            static_cast<int>(PackageDeploymentStatus::COMPLETED), static_cast<int>(PackageDeploymentStatus::FAILED),
            static_cast<int>(PackageDeploymentStatus::CANCELLED));
   switch (g_dbSyntax)
   {
   case DB_SYNTAX_MSSQL:
      return String::format(L"SELECT TOP %d %ls", limit, body);
   case DB_SYNTAX_INFORMIX:
      return String::format(L"SELECT FIRST %d %ls", limit, body);
   case DB_SYNTAX_ORACLE:
      return String::format(L"SELECT * FROM (SELECT %ls) WHERE ROWNUM<=%d", body, limit);
   case DB_SYNTAX_DB2:
      return String::format(L"SELECT %ls FETCH FIRST %d ROWS ONLY", body, limit);
   default:
      return String::format(L"SELECT %ls LIMIT %d", body, limit);
   }
}

// Finished jobs from the table that are not among the ones seen in memory.
static void EnumerateJobHistory(uint32_t userId, const std::set<uint32_t> &seen,
                                const std::function<void(PackageDeploymentJob *)> &callback)
{
   int limit = ConfigReadInt(L"PackageDeployment.JobHistorySize", 1000);
   if (limit <= 0)
      return;
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_result_t *result = DBSelect(hdb, JobHistoryQuery(limit).cstr());
   DBConnectionPoolReleaseConnection(hdb);
   if (result == nullptr)
      return;
   int count = DBGetNumRows(result);
   for (int row = 0; row < count; row++)
   {
      if (seen.count(DBGetFieldUInt32(result, row, 0)) != 0)
         continue;
      PackageDeploymentJob job(result, row);
      if (MayRead(userId, job.getNodeId()))
         callback(&job);
   }
   DBFreeResult(result);
}

void EnumeratePackageDeploymentJobs(uint32_t userId, const std::function<void(PackageDeploymentJob *)> &callback)
{
   std::set<uint32_t> seen;
   s_jobsLock.lock();
   s_jobs.forEach(
       [&](PackageDeploymentJob *job)
       {
          seen.insert(job->getId());
          if (MayRead(userId, job->getNodeId()))
             callback(job);
          return EnumerationCallbackResult::CONTINUE;
       });
   s_jobsLock.unlock();
   EnumerateJobHistory(userId, seen, callback);
}

void GetPackageDeploymentJobs(OVCPMessage *msg, uint32_t userId)
{
   uint32_t count = 0;
   EnumeratePackageDeploymentJobs(userId,
                                  [msg, &count](PackageDeploymentJob *job) { job->fillMessage(msg, VID_LIST_BASE + 50 * count++); });
   msg->setField(VID_NUM_ELEMENTS, count);
}

json_t *GetPackageDeploymentJobsAsJson(uint32_t userId)
{
   json_t *jobs = json_array();
   EnumeratePackageDeploymentJobs(userId, [jobs](PackageDeploymentJob *job) { json_array_append_new(jobs, job->toJson()); });
   return jobs;
}

uint32_t CancelPackageDeploymentJob(uint32_t jobId, uint32_t userId, uint32_t *nodeId)
{
   LockGuard guard(s_jobsLock);
   std::shared_ptr<PackageDeploymentJob> job = s_jobs.get(jobId);
   if (job == nullptr)
      return RCC_INVALID_TASK_ID;
   if ((userId != 0) && (userId != job->getUserId()))
   {
      std::shared_ptr<NetObj> node = FindObjectById(job->getNodeId(), OBJECT_NODE);
      if ((node == nullptr) || !node->checkAccessRights(userId, ACCESS_CONTROL))
         return RCC_ACCESS_DENIED;
   }
   if (job->getStatus() != PackageDeploymentStatus::SCHEDULED)
      return RCC_OUT_OF_STATE_REQUEST;
   *nodeId = job->getNodeId();
   job->setCompletedStatus(PackageDeploymentStatus::CANCELLED);
   return RCC_SUCCESS;
}

int CancelPackageJobsOnRemoval(uint32_t packageId)
{
   int count = 0;
   LockGuard guard(s_jobsLock);
   s_jobs.forEach(
       [packageId, &count](PackageDeploymentJob *job)
       {
          if ((job->getPackageId() == packageId) &&
              ((job->getStatus() == PackageDeploymentStatus::SCHEDULED) || (job->getStatus() == PackageDeploymentStatus::PENDING)))
          {
             job->setCompletedStatus(PackageDeploymentStatus::CANCELLED, L"Package removed from server");
             count++;
          }
          return EnumerationCallbackResult::CONTINUE;
       });
   return count;
}

void RemoveExpiredPackageDeploymentJobs(db_handle_t *hdb)
{
   time_t cutoff = PackageDeploymentNow() - static_cast<time_t>(ConfigReadInt(L"PackageDeployment.JobRetentionTime", 7)) * 86400;
   wchar_t query[256];
   swprintf(query, 256, L"DELETE FROM package_deployment_jobs WHERE status IN (%d,%d,%d) AND completion_time<%lld",
            static_cast<int>(PackageDeploymentStatus::COMPLETED), static_cast<int>(PackageDeploymentStatus::FAILED),
            static_cast<int>(PackageDeploymentStatus::CANCELLED), static_cast<long long>(cutoff));
   if (DBQuery(hdb, query))
      ovlog_debug_tag(DEBUG_TAG, 4, L"Expired package deployment jobs removed from database");

   LockGuard guard(s_jobsLock);
   std::vector<uint32_t> expired;
   s_jobs.forEach(
       [cutoff, &expired](PackageDeploymentJob *job)
       {
          if (job->isCompleted() && (job->getCompletionTime() < cutoff))
             expired.push_back(job->getId());
          return EnumerationCallbackResult::CONTINUE;
       });
   for (uint32_t id : expired)
      s_jobs.remove(id);
}
