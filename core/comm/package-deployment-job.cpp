// A deployment job's record: its rows, its status changes, and its failure
// with the retry it schedules.
#include "ovcore-comm-package-jobs.h"

#include "ovcore-kernel-configvars.h"
#include "ovcore-kernel-ids.h"
#include "ovcore-objects-classes.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects-netobj.h"

#include <ovdb.h>
#include <ovlog.h>
#include <ovtext.h>

#include <cwchar>

#define DEBUG_TAG L"packages"

static void CopyPackageFields(const PackageDetails &package, wchar_t *type, wchar_t *name, wchar_t *platform, wchar_t *version)
{
   wcslcpy(type, package.type, 16);
   wcslcpy(name, package.name, 64);
   wcslcpy(platform, package.platform, 64);
   wcslcpy(version, package.version, 32);
}

PackageDeploymentJob::PackageDeploymentJob(uint32_t nodeId, uint32_t userId, time_t executionTime, const PackageDetails &package)
    : m_id(CreateUniqueId(IDG_PACKAGE_DEPLOYMENT_JOB)), m_nodeId(nodeId), m_userId(userId), m_status(PackageDeploymentStatus::SCHEDULED),
      m_retryCount(0), m_creationTime(PackageDeploymentNow()), m_executionTime(executionTime), m_completionTime(0), m_packageId(package.id),
      m_packageFile(package.packageFile), m_command(package.command), m_description(package.description)
{
   CopyPackageFields(package, m_packageType, m_packageName, m_platform, m_version);
   m_errorMessage[0] = 0;
}

PackageDeploymentJob::PackageDeploymentJob(db_result_t *result, int row)
    : m_id(DBGetFieldUInt32(result, row, 0)), m_nodeId(DBGetFieldUInt32(result, row, 2)), m_userId(DBGetFieldUInt32(result, row, 3)),
      m_status(static_cast<PackageDeploymentStatus>(DBGetFieldInt32(result, row, 7))), m_retryCount(DBGetFieldInt32(result, row, 16)),
      m_creationTime(static_cast<time_t>(DBGetFieldInt64(result, row, 4))),
      m_executionTime(static_cast<time_t>(DBGetFieldInt64(result, row, 5))),
      m_completionTime(static_cast<time_t>(DBGetFieldInt64(result, row, 6))), m_packageId(DBGetFieldUInt32(result, row, 1)),
      m_packageFile(DBGetFieldAsString(result, row, 13)), m_command(DBGetFieldAsString(result, row, 14)),
      m_description(DBGetFieldAsString(result, row, 15))
{
   DBGetField(result, row, 8, m_errorMessage, 256);
   DBGetField(result, row, 9, m_packageType, 16);
   DBGetField(result, row, 10, m_packageName, 64);
   DBGetField(result, row, 11, m_platform, 64);
   DBGetField(result, row, 12, m_version, 32);
}

PackageDeploymentJob::PackageDeploymentJob(const PackageDeploymentJob &failedJob, time_t executionTime, int32_t retryCount)
    : m_id(CreateUniqueId(IDG_PACKAGE_DEPLOYMENT_JOB)), m_nodeId(failedJob.m_nodeId), m_userId(failedJob.m_userId),
      m_status(PackageDeploymentStatus::SCHEDULED), m_retryCount(retryCount), m_creationTime(PackageDeploymentNow()),
      m_executionTime(executionTime), m_completionTime(0), m_packageId(failedJob.m_packageId), m_packageFile(failedJob.m_packageFile),
      m_command(failedJob.m_command), m_description(failedJob.m_description)
{
   wcslcpy(m_packageType, failedJob.m_packageType, 16);
   wcslcpy(m_packageName, failedJob.m_packageName, 64);
   wcslcpy(m_platform, failedJob.m_platform, 64);
   wcslcpy(m_version, failedJob.m_version, 32);
   swprintf(m_errorMessage, 256, L"Retry after failure (%ls)", failedJob.m_errorMessage);
}

static bool IsCompletedStatus(PackageDeploymentStatus status)
{
   return (status == PackageDeploymentStatus::COMPLETED) || (status == PackageDeploymentStatus::FAILED) ||
          (status == PackageDeploymentStatus::CANCELLED);
}

bool PackageDeploymentJob::isCompleted() const
{
   return IsCompletedStatus(m_status);
}

bool PackageDeploymentJob::createDatabaseRecord()
{
   // A job whose identifier the database refused.
   if (m_id == 0)
      return false;
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   bool success = false;
   db_statement_t *statement = DBPrepare(
       hdb,
       L"INSERT INTO package_deployment_jobs (id,pkg_id,node_id,user_id,creation_time,execution_time,completion_time,status,retry_count) "
       L"VALUES (?,?,?,?,?,?,0,?,?)");
   if (statement != nullptr)
   {
      DBBind(statement, 1, DB_SQLTYPE_INTEGER, m_id);
      DBBind(statement, 2, DB_SQLTYPE_INTEGER, m_packageId);
      DBBind(statement, 3, DB_SQLTYPE_INTEGER, m_nodeId);
      DBBind(statement, 4, DB_SQLTYPE_INTEGER, m_userId);
      DBBind(statement, 5, DB_SQLTYPE_BIGINT, static_cast<int64_t>(m_creationTime));
      DBBind(statement, 6, DB_SQLTYPE_BIGINT, static_cast<int64_t>(m_executionTime));
      DBBind(statement, 7, DB_SQLTYPE_INTEGER, static_cast<int32_t>(m_status));
      DBBind(statement, 8, DB_SQLTYPE_INTEGER, m_retryCount);
      success = DBExecute(statement);
      DBFreeStatement(statement);
   }
   DBConnectionPoolReleaseConnection(hdb);
   return success;
}

// The whole status goes in one statement, so a write retried later brings
// the row to the job's current state whatever writes it missed.
static bool WriteJobStatus(uint32_t id, PackageDeploymentStatus status, time_t completionTime, const wchar_t *errorMessage)
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   bool success = false;
   db_statement_t *statement = DBPrepare(hdb, L"UPDATE package_deployment_jobs SET status=?,completion_time=?,failure_reason=? WHERE id=?");
   if (statement != nullptr)
   {
      DBBind(statement, 1, DB_SQLTYPE_INTEGER, static_cast<int32_t>(status));
      DBBind(statement, 2, DB_SQLTYPE_BIGINT, static_cast<int64_t>(completionTime));
      DBBind(statement, 3, DB_SQLTYPE_VARCHAR, errorMessage, DB_BIND_STATIC, 255);
      DBBind(statement, 4, DB_SQLTYPE_INTEGER, id);
      success = DBExecute(statement);
      DBFreeStatement(statement);
   }
   DBConnectionPoolReleaseConnection(hdb);
   return success;
}

void PackageDeploymentJob::saveStatus()
{
   m_statusSaved = WriteJobStatus(m_id, m_status, m_completionTime, m_errorMessage);
   if (!m_statusSaved)
      ovlog_debug_tag(DEBUG_TAG, 4, L"PackageDeploymentJob: cannot save status of job [%u], will retry", m_id);
}

bool PackageDeploymentJob::retryStatusWrite()
{
   m_statusSaved = WriteJobStatus(m_id, m_status, m_completionTime, m_errorMessage);
   return m_statusSaved;
}

// The log's times are integer seconds on every database, as the schema
// creates them and the housekeeper compares them.
void PackageDeploymentJob::writeLogRecord()
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_statement_t *statement =
       DBPrepare(hdb, L"INSERT INTO package_deployment_log (job_id,execution_time,completion_time,node_id,user_id,status,failure_reason,"
                      L"pkg_id,pkg_type,pkg_name,version,platform,pkg_file,command,description) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
   if (statement != nullptr)
   {
      DBBind(statement, 1, DB_SQLTYPE_INTEGER, m_id);
      DBBind(statement, 2, DB_SQLTYPE_BIGINT, static_cast<int64_t>(m_executionTime));
      DBBind(statement, 3, DB_SQLTYPE_BIGINT, static_cast<int64_t>(m_completionTime));
      DBBind(statement, 4, DB_SQLTYPE_INTEGER, m_nodeId);
      DBBind(statement, 5, DB_SQLTYPE_INTEGER, m_userId);
      DBBind(statement, 6, DB_SQLTYPE_INTEGER, static_cast<int32_t>(m_status));
      DBBind(statement, 7, DB_SQLTYPE_VARCHAR, m_errorMessage, DB_BIND_STATIC, 255);
      DBBind(statement, 8, DB_SQLTYPE_INTEGER, m_packageId);
      DBBind(statement, 9, DB_SQLTYPE_VARCHAR, m_packageType, DB_BIND_STATIC);
      DBBind(statement, 10, DB_SQLTYPE_VARCHAR, m_packageName, DB_BIND_STATIC);
      DBBind(statement, 11, DB_SQLTYPE_VARCHAR, m_version, DB_BIND_STATIC);
      DBBind(statement, 12, DB_SQLTYPE_VARCHAR, m_platform, DB_BIND_STATIC);
      DBBind(statement, 13, DB_SQLTYPE_VARCHAR, m_packageFile.cstr(), DB_BIND_STATIC, 255);
      DBBind(statement, 14, DB_SQLTYPE_VARCHAR, m_command.cstr(), DB_BIND_STATIC, 255);
      DBBind(statement, 15, DB_SQLTYPE_VARCHAR, m_description.cstr(), DB_BIND_STATIC, 255);
      DBExecute(statement);
      DBFreeStatement(statement);
   }
   DBConnectionPoolReleaseConnection(hdb);
}

void PackageDeploymentJob::setStatus(PackageDeploymentStatus status)
{
   if (IsCompletedStatus(status))
   {
      setCompletedStatus(status);
      return;
   }
   m_status = status;
   saveStatus();
   notifyClients();
}

void PackageDeploymentJob::setCompletedStatus(PackageDeploymentStatus status, const wchar_t *errorMessage)
{
   m_status = status;
   m_completionTime = PackageDeploymentNow();
   if (errorMessage != nullptr)
      wcslcpy(m_errorMessage, errorMessage, 256);
   saveStatus();
   writeLogRecord();
   notifyClients();
}

uint32_t GetPackageDeploymentRetryDelay(int32_t retryCount)
{
   return (retryCount >= 20) ? 3600 : std::min<uint32_t>(300u << retryCount, 3600);
}

void PackageDeploymentJob::markAsFailed(const wchar_t *errorMessage, bool retryable)
{
   if (!retryable)
   {
      setCompletedStatus(PackageDeploymentStatus::FAILED, errorMessage);
      return;
   }
   int32_t maxRetries = ConfigReadInt(L"PackageDeployment.MaxRetryCount", 16);
   std::shared_ptr<NetObj> node = FindObjectById(m_nodeId, OBJECT_NODE);
   const wchar_t *nodeName = (node != nullptr) ? node->getName() : L"";
   if (m_retryCount >= maxRetries)
   {
      wchar_t message[256];
      swprintf(message, 256, L"%ls (retry limit of %d reached)", errorMessage, maxRetries);
      setCompletedStatus(PackageDeploymentStatus::FAILED, message);
      ovlog_debug_tag(
          DEBUG_TAG, 4,
          L"PackageDeploymentJob::markAsFailed: retry limit of %d reached for deployment of package [%u] on node \"%ls\" [%u], giving up",
          maxRetries, m_packageId, nodeName, m_nodeId);
      return;
   }
   setCompletedStatus(PackageDeploymentStatus::FAILED, errorMessage);
   uint32_t delay = GetPackageDeploymentRetryDelay(m_retryCount);
   auto retry = std::make_shared<PackageDeploymentJob>(*this, PackageDeploymentNow() + delay, m_retryCount + 1);
   if (!retry->createDatabaseRecord())
   {
      ovlog_debug_tag(DEBUG_TAG, 5,
                      L"PackageDeploymentJob::markAsFailed: cannot create database record for deployment job [%u] on node \"%ls\" [%u]",
                      retry->getId(), nodeName, m_nodeId);
      return;
   }
   ovlog_debug_tag(
       DEBUG_TAG, 5,
       L"PackageDeploymentJob::markAsFailed: scheduled retry %d of %d in %u seconds for deployment of package [%u] on node \"%ls\" [%u]",
       retry->getRetryCount(), maxRetries, delay, m_packageId, nodeName, m_nodeId);
   RegisterPackageDeploymentJob(retry);
}
