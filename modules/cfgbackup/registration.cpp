// Registration of nodes with the built-in provider, the jobs queued for
// them (one per node at a time) and the interface table the module hands
// to the core.
#include "cfgbackup.h"

#include <ovcore-kernel-thread-pools.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-classes.h>
#include <ovcore-objects-lookup.h>

#include <ovdb.h>
#include <ovlog.h>
#include <ovmutex.h>
#include <ovthreadpool.h>

#include <atomic>
#include <unordered_set>

static Mutex s_jobMutex;
static std::unordered_set<uint32_t> s_activeNodes; // guarded by s_jobMutex
static std::atomic<int32_t> s_activeJobCount{0};

static bool IsBackupSupportedByDriver(const Node &node)
{
   NetworkDeviceDriver *driver = node.getDriver();
   return (driver != nullptr) && driver->isConfigBackupSupported();
}

bool IsNodeRegisteredForCfgBackup(const Node &node)
{
   return node.getCustomAttributeAsBoolean(ATTR_REGISTERED, false);
}

// A driver without backups gives "not registered", as its validation
// does: answering success would have the core mark the node registered
// although the scheduler never takes it.
DeviceBackupApiStatus OvCfgBackupRegisterDevice(Node *node)
{
   if (!IsBackupSupportedByDriver(*node))
   {
      ovlog_debug_tag(CFGBACKUP_DEBUG_TAG, 5, L"OvCfgBackupRegisterDevice(%ls [%u]): driver does not support config backup",
                      node->getName(), node->getId());
      return DeviceBackupApiStatus::DEVICE_NOT_REGISTERED;
   }
   node->setCustomAttribute(ATTR_REGISTERED, SharedString(L"true"), 0, StateChange::IGNORE);
   ovlog_debug_tag(CFGBACKUP_DEBUG_TAG, 4, L"OvCfgBackupRegisterDevice(%ls [%u]): device registered", node->getName(), node->getId());
   WakeUpBackupScheduler();
   return DeviceBackupApiStatus::SUCCESS;
}

DeviceBackupApiStatus OvCfgBackupDeleteDevice(Node *node)
{
   node->deleteCustomAttribute(ATTR_REGISTERED);
   node->deleteCustomAttribute(ATTR_LAST_BACKUP_TIME);
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   if (hdb != nullptr)
   {
      DBExecuteBound(hdb, L"DELETE FROM device_configs WHERE node_id=?",
                     [node](db_statement_t *stmt) { DBBind(stmt, 1, DB_SQLTYPE_INTEGER, node->getId()); });
      DBConnectionPoolReleaseConnection(hdb);
   }
   ovlog_debug_tag(CFGBACKUP_DEBUG_TAG, 4, L"OvCfgBackupDeleteDevice(%ls [%u]): device unregistered and backup data deleted",
                   node->getName(), node->getId());
   return DeviceBackupApiStatus::SUCCESS;
}

bool OvCfgBackupIsDeviceRegistered(const Node &node)
{
   return IsNodeRegisteredForCfgBackup(node);
}

DeviceBackupApiStatus OvCfgBackupValidateDeviceRegistration(Node *node)
{
   if (!IsNodeRegisteredForCfgBackup(*node))
      return DeviceBackupApiStatus::DEVICE_NOT_REGISTERED;
   if (IsBackupSupportedByDriver(*node))
      return DeviceBackupApiStatus::SUCCESS;
   ovlog_debug_tag(CFGBACKUP_DEBUG_TAG, 5, L"OvCfgBackupValidateDeviceRegistration(%ls [%u]): driver no longer supports config backup",
                   node->getName(), node->getId());
   return DeviceBackupApiStatus::DEVICE_NOT_REGISTERED;
}

DeviceBackupApiStatus OvCfgBackupStartJob(const Node &node)
{
   auto object = std::static_pointer_cast<Node>(FindObjectById(node.getId(), OBJECT_NODE));
   if (object == nullptr)
      return DeviceBackupApiStatus::DEVICE_NOT_REGISTERED;
   return SubmitBackupJob(object) ? DeviceBackupApiStatus::SUCCESS : DeviceBackupApiStatus::JOB_ALREADY_IN_PROGRESS;
}

static void EndBackupJob(uint32_t nodeId)
{
   {
      LockGuard guard(s_jobMutex);
      s_activeNodes.erase(nodeId);
   }
   s_activeJobCount.fetch_sub(1);
   WakeUpBackupScheduler();
}

bool SubmitBackupJob(const std::shared_ptr<Node> &node)
{
   {
      LockGuard guard(s_jobMutex);
      if (!s_activeNodes.insert(node->getId()).second)
      {
         ovlog_debug_tag(CFGBACKUP_DEBUG_TAG, 6, L"SubmitBackupJob(%ls [%u]): backup job already active", node->getName(), node->getId());
         return false;
      }
      s_activeJobCount.fetch_add(1);
   }
   ThreadPoolExecuteTask(g_mainThreadPool,
                         [node]
                         {
                            ExecuteBackupJob(node);
                            EndBackupJob(node->getId());
                         });
   return true;
}

int32_t GetActiveBackupJobCount()
{
   return s_activeJobCount.load();
}

static DeviceBackupApiStatus OvCfgBackupInitialize()
{
   if (!InitBackupIdCounter())
      return DeviceBackupApiStatus::PROVIDER_UNAVAILABLE;
   StartBackupScheduler();
   ovlog_debug_tag(CFGBACKUP_DEBUG_TAG, 2, L"Backup scheduler started");
   return DeviceBackupApiStatus::SUCCESS;
}

DeviceBackupInterface g_cfgBackupInterface = {OvCfgBackupInitialize,
                                              OvCfgBackupRegisterDevice,
                                              OvCfgBackupDeleteDevice,
                                              OvCfgBackupIsDeviceRegistered,
                                              OvCfgBackupValidateDeviceRegistration,
                                              OvCfgBackupStartJob,
                                              OvCfgBackupGetLastJobStatus,
                                              OvCfgBackupGetLatestBackup,
                                              OvCfgBackupGetBackupList,
                                              OvCfgBackupGetBackupById};
