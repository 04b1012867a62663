// Package deployment jobs: one stored agent package deployed to one node.
// Jobs live in "package_deployment_jobs" and in memory; finished ones are
// also written to "package_deployment_log". The deployment manager thread
// hands each job to the "PACKAGE-MANAGER" pool when its execution time
// comes; a retryable failure ends the job and schedules a new one with a
// growing delay.
//
// A job's run on its node (execute and its steps) is defined with the
// nodes (core/nodes/package-deployment-execute.cpp).
//
// Thread-safety: the jobs lock guards the registry's index and queue and
// every job's state; execute runs on a pool worker without it. Job objects
// are shared between the registry, the queue and the pool's call.
#pragma once

#include "ovcore-comm-packages.h"

#include <ovstring.h>

#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>

class AgentConnectionEx;
class Node;
class OVCPMessage;
struct db_handle_t;
struct db_result_t;
struct json_t;

enum class PackageDeploymentStatus : int32_t
{
   SCHEDULED = 0,
   PENDING = 1,
   INITIALIZING = 2,
   FILE_TRANSFER = 3,
   INSTALLING = 4,
   WAITING_FOR_AGENT = 5,
   COMPLETED = 6,
   FAILED = 7,
   CANCELLED = 8
};

class PackageDeploymentJob
{
   uint32_t m_id;
   uint32_t m_nodeId;
   uint32_t m_userId;
   PackageDeploymentStatus m_status;
   int32_t m_retryCount;
   time_t m_creationTime;
   time_t m_executionTime;
   time_t m_completionTime;
   uint32_t m_packageId;
   wchar_t m_packageType[16];
   wchar_t m_packageName[64];
   wchar_t m_platform[64];
   wchar_t m_version[32];
   String m_packageFile;
   String m_command;
   String m_description;
   wchar_t m_errorMessage[256];
   std::atomic<bool> m_statusSaved{true}; // false while the last status write failed

   void saveStatus();
   void writeLogRecord();
   bool checkTarget(Node *node);
   bool transferPackage(Node *node, AgentConnectionEx *connection, const String &localFile, uint32_t *uploadId);
   bool installPackage(Node *node, AgentConnectionEx *connection);
   String upgradeAgent(Node *node, AgentConnectionEx *connection, uint32_t uploadId, const String &localFile);

 public:
   PackageDeploymentJob(uint32_t nodeId, uint32_t userId, time_t executionTime, const PackageDetails &package);
   PackageDeploymentJob(db_result_t *result, int row);
   PackageDeploymentJob(const PackageDeploymentJob &failedJob, time_t executionTime, int32_t retryCount);

   uint32_t getId() const { return m_id; }
   uint32_t getNodeId() const { return m_nodeId; }
   uint32_t getUserId() const { return m_userId; }
   uint32_t getPackageId() const { return m_packageId; }
   PackageDeploymentStatus getStatus() const { return m_status; }
   int32_t getRetryCount() const { return m_retryCount; }
   time_t getExecutionTime() const { return m_executionTime; }
   time_t getCompletionTime() const { return m_completionTime; }
   const wchar_t *getErrorMessage() const { return m_errorMessage; }
   bool isCompleted() const;
   bool isStatusSaved() const { return m_statusSaved; }

   // False when the row cannot be written or the job has no identifier (0).
   bool createDatabaseRecord();
   void setStatus(PackageDeploymentStatus status);
   void setCompletedStatus(PackageDeploymentStatus status, const wchar_t *errorMessage = nullptr);
   // Writes a status that could not be written before; true once it is stored.
   bool retryStatusWrite();
   void markAsFailed(const wchar_t *errorMessage, bool retryable);
   void execute();
   void notifyClients() const;
   void fillMessage(OVCPMessage *msg, uint32_t baseId) const;
   json_t *toJson() const;
};

// The delay before retry number retryCount + 1 of a failed deployment.
uint32_t GetPackageDeploymentRetryDelay(int32_t retryCount);

void RegisterPackageDeploymentJob(const std::shared_ptr<PackageDeploymentJob> &job);
// Jobs in memory, then the newest finished ones stored (never one twice);
// with a user other than 0 only jobs on nodes the user may read.
void EnumeratePackageDeploymentJobs(uint32_t userId, const std::function<void(PackageDeploymentJob *)> &callback);
void GetPackageDeploymentJobs(OVCPMessage *msg, uint32_t userId);
json_t *GetPackageDeploymentJobsAsJson(uint32_t userId);
// RCC_SUCCESS (nodeId set), RCC_INVALID_TASK_ID, RCC_ACCESS_DENIED or
// RCC_OUT_OF_STATE_REQUEST for a job no longer scheduled.
uint32_t CancelPackageDeploymentJob(uint32_t jobId, uint32_t userId, uint32_t *nodeId);
// Cancels the scheduled and pending jobs of a removed package; returns how many.
int CancelPackageJobsOnRemoval(uint32_t packageId);

// Removes finished jobs past their retention from memory and the database.
void RemoveExpiredPackageDeploymentJobs(db_handle_t *hdb);

// The clock and the pause of the deployment code; tests set their own (null
// restores the system's).
void SetPackageDeploymentClock(time_t (*now)(), void (*sleep)(uint32_t seconds));
time_t PackageDeploymentNow();
void PackageDeploymentSleep(uint32_t seconds);
