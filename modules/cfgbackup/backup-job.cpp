// One backup job: the node's running and startup configurations fetched
// through its driver, fingerprinted with SHA-256 and compared with the
// newest stored row; a change gives a new row and events 158 and 159, no
// change renews the row's last check time, and the outcome is kept on the
// node.
#include "cfgbackup.h"

#include <ovcore-comm-device-context.h>
#include <ovcore-events-builder.h>
#include <ovcore-events-codes.h>
#include <ovcore-nodes-node.h>
#include <ovcore-nodes.h>

#include <ovbytestream.h>
#include <ovdb.h>
#include <ovlog.h>
#include <ovtext.h>
#include <ovunicode.h>

#include <openssl/evp.h>

#include <string>

namespace
{
// One configuration as the driver returned it; absent when the driver gave
// nothing.
struct FetchedConfig
{
   // Stays false on every early return of Fetch, so text and hash may be relied on only when this
   // is true.
   bool present = false;
   std::wstring text;
   std::wstring hash; // 64 hexadecimal digits
};

// Gives the SHA-256 digest as text, two digits for each byte. Stored and fresh hashes are compared
// as plain strings in StoreOrConfirm, so both must come from this one formatting; a different
// letter case would make every configuration look changed.
std::wstring HashText(const uint8_t *data, size_t size)
{
   uint8_t hash[32];
   EVP_Digest(data, size, hash, nullptr, EVP_sha256(), nullptr);
   // 32 bytes become 64 digits, plus one place for the terminating zero.
   wchar_t text[sizeof(hash) * 2 + 1];
   return BinToStrW(hash, sizeof(hash), text);
}

// A stream reported as filled but left empty counts as not available.
FetchedConfig Fetch(const Node &node, bool (NetworkDeviceDriver::*read)(DeviceContext *, ByteStream *), NetworkDeviceDriver *driver,
                    DeviceContext *context, const wchar_t *kind)
{
   // The read argument is a pointer to a driver method, so the running and startup configurations
   // share this path and differ only in the getter called and the word used in the log.
   FetchedConfig config;
   ByteStream stream(8192);
   if (!(driver->*read)(context, &stream) || (stream.size() == 0))
   {
      ovlog_debug_tag(CFGBACKUP_DEBUG_TAG, 6, L"ExecuteBackupJob(%ls [%u]): %ls config not available", node.getName(), node.getId(), kind);
      return config;
   }
   // The hash must be taken before the zero byte below is appended, or the terminator would count
   // as part of the configuration. It covers the bytes as the driver wrote them, not the converted
   // text.
   config.hash = HashText(stream.buffer(), stream.size());
   // The conversion to wide text takes a zero-terminated string and no length. From here on the
   // stream is one byte longer than the configuration, which is why the log line below subtracts
   // 1.
   stream.writeByte(0);
   wchar_t *text = WideStringFromUTF8String(reinterpret_cast<const char *>(stream.buffer()));
   config.text = text;
   // The string assignment above made its own copy, so the converted buffer can be released here.
   MemFree(text);
   config.present = true;
   ovlog_debug_tag(CFGBACKUP_DEBUG_TAG, 6, L"ExecuteBackupJob(%ls [%u]): %ls config retrieved (%d bytes, hash=%ls)", node.getName(),
                   node.getId(), kind, static_cast<int>(stream.size() - 1), config.hash.c_str());
   return config;
}

// The newest stored row reduced to what a comparison needs; the configuration texts stay in the
// database until CarryForward asks for one. With no stored row the defaults remain: exists is
// false and both hashes are empty.
struct PreviousRow
{
   bool exists = false;
   int64_t id = 0;
   std::wstring runningHash;
   std::wstring startupHash;
};

std::wstring FieldText(db_result_t *result, int column)
{
   // Room for the 64 digits of a hash and the terminator.
   wchar_t buffer[65];
   return DBGetField(result, 0, column, buffer, 65);
}

// Returns false only when the database failed. A node without any backup gives true with
// row->exists still false, and StoreOrConfirm needs that difference: the first case ends the job
// as failed, the second leads to a first insert.
bool ReadPreviousRow(db_handle_t *hdb, uint32_t nodeId, PreviousRow *row)
{
   // Two rows may carry the same second in backup_time; the id then decides, as the later row has
   // the higher one. Only row 0 of the result is used.
   db_statement_t *stmt = DBPrepare(hdb, L"SELECT id,running_config_hash,startup_config_hash FROM device_configs WHERE node_id=? "
                                         L"ORDER BY backup_time DESC,id DESC");
   if (stmt == nullptr)
      return false;
   DBBind(stmt, 1, DB_SQLTYPE_INTEGER, nodeId);
   db_result_t *result = DBSelectPrepared(stmt);
   DBFreeStatement(stmt);
   if (result == nullptr)
      return false;
   if (DBGetNumRows(result) > 0)
   {
      row->exists = true;
      row->id = DBGetFieldInt64(result, 0, 0);
      row->runningHash = FieldText(result, 1);
      row->startupHash = FieldText(result, 2);
   }
   DBFreeResult(result);
   return true;
}

// An absent configuration takes the previous row's, so that the new row
// still holds both.
void CarryForward(db_handle_t *hdb, const Node &node, const PreviousRow &previous, const wchar_t *column, const std::wstring &previousHash,
                  const wchar_t *kind, FetchedConfig *config)
{
   // A freshly fetched configuration is never overwritten, and an empty previous hash means there
   // is nothing to carry.
   if (config->present || previousHash.empty())
      return;
   // A column name cannot be a bound parameter, so it is joined into the statement text. Callers
   // must pass a fixed literal, as StoreOrConfirm does.
   std::wstring query = std::wstring(L"SELECT ") + column + L" FROM device_configs WHERE id=?";
   db_statement_t *stmt = DBPrepare(hdb, query.c_str());
   if (stmt == nullptr)
      return;
   DBBind(stmt, 1, DB_SQLTYPE_BIGINT, previous.id);
   db_result_t *result = DBSelectPrepared(stmt);
   DBFreeStatement(stmt);
   if (result == nullptr)
      return;
   if ((DBGetNumRows(result) > 0) && !DBIsNull(result, 0, 0))
   {
      config->text = DBGetFieldAsString(result, 0, 0).cstr();
      // The stored hash is reused rather than computed again from the text, so the next comparison
      // sees the same value as before.
      config->hash = previousHash;
      config->present = true;
      ovlog_debug_tag(CFGBACKUP_DEBUG_TAG, 6, L"ExecuteBackupJob(%ls [%u]): %ls config carried forward from backup %lld", node.getName(),
                      node.getId(), kind, static_cast<long long>(previous.id));
   }
   DBFreeResult(result);
}

// Fills two neighbouring parameters, the text at pos and its hash at pos + 1, so the column list
// in InsertRow must keep each pair together. Both are bound as static, so the configuration has to
// stay alive and unchanged until the statement has run.
void BindConfig(db_statement_t *stmt, int pos, const FetchedConfig &config)
{
   if (!config.present)
      return;
   DBBind(stmt, pos, DB_SQLTYPE_TEXT, config.text.c_str(), DB_BIND_STATIC);
   DBBind(stmt, pos + 1, DB_SQLTYPE_VARCHAR, config.hash.c_str(), DB_BIND_STATIC);
}

bool InsertRow(db_handle_t *hdb, int64_t id, uint32_t nodeId, int32_t now, const FetchedConfig &running, const FetchedConfig &startup)
{
   db_statement_t *stmt =
       DBPrepare(hdb, L"INSERT INTO device_configs (id,node_id,backup_time,last_check_time,running_config,running_config_hash,"
                      L"startup_config,startup_config_hash) VALUES (?,?,?,?,?,?,?,?)");
   if (stmt == nullptr)
      return false;
   DBBind(stmt, 1, DB_SQLTYPE_BIGINT, id);
   DBBind(stmt, 2, DB_SQLTYPE_INTEGER, nodeId);
   // A new row starts with equal backup and check times. Later only last_check_time moves, through
   // the UPDATE in StoreOrConfirm.
   DBBind(stmt, 3, DB_SQLTYPE_INTEGER, now);
   DBBind(stmt, 4, DB_SQLTYPE_INTEGER, now);
   BindConfig(stmt, 5, running);
   BindConfig(stmt, 7, startup);
   bool success = DBExecute(stmt);
   DBFreeStatement(stmt);
   return success;
}

void PostChangeEvent(uint32_t code, const Node &node, const std::wstring &previousHash, const std::wstring &newHash)
{
   EventBuilder(code, node.getId()).param(L"previousHash", previousHash.c_str()).param(L"newHash", newHash.c_str()).post();
}

// A new row when anything changed or none is stored yet, else the stored
// row confirmed; false when the database refused either.
bool StoreOrConfirm(db_handle_t *hdb, const Node &node, FetchedConfig running, FetchedConfig startup, int32_t now)
{
   PreviousRow previous;
   if (!ReadPreviousRow(hdb, node.getId(), &previous))
      return false;
   // An absent configuration never counts as changed: a device that stops returning its startup
   // configuration causes no new row by that alone. Both flags are settled before CarryForward
   // marks absent configurations as present.
   bool runningChanged = running.present && (running.hash != previous.runningHash);
   bool startupChanged = startup.present && (startup.hash != previous.startupHash);
   if (!runningChanged && !startupChanged && previous.exists)
   {
      bool success = DBExecuteBound(hdb, L"UPDATE device_configs SET last_check_time=? WHERE id=?",
                                    [&](db_statement_t *stmt)
                                    {
                                       DBBind(stmt, 1, DB_SQLTYPE_INTEGER, now);
                                       DBBind(stmt, 2, DB_SQLTYPE_BIGINT, previous.id);
                                    });
      ovlog_debug_tag(CFGBACKUP_DEBUG_TAG, 5, L"ExecuteBackupJob(%ls [%u]): no configuration changes detected, updated last check time",
                      node.getName(), node.getId());
      return success;
   }
   // Suppose the stored row holds hashes A and B, and the device now returns a running
   // configuration with hash C and no startup one. Only runningChanged is set, the startup text
   // and hash B are copied over, the new row holds C and B, and only the running event is posted.
   CarryForward(hdb, node, previous, L"running_config", previous.runningHash, L"running", &running);
   CarryForward(hdb, node, previous, L"startup_config", previous.startupHash, L"startup", &startup);
   int64_t id = NextBackupId();
   if (!InsertRow(hdb, id, node.getId(), now, running, startup))
      return false;
   ovlog_debug_tag(CFGBACKUP_DEBUG_TAG, 4,
                   L"ExecuteBackupJob(%ls [%u]): new backup stored (id=%lld, runningChanged=%ls, startupChanged=%ls)", node.getName(),
                   node.getId(), static_cast<long long>(id), runningChanged ? L"yes" : L"no", startupChanged ? L"yes" : L"no");
   // Events follow a successful insert, so none announces a backup that was not stored. An empty
   // previous hash means there was nothing to compare with, so a node's first backup posts no
   // event.
   if (runningChanged && !previous.runningHash.empty())
      PostChangeEvent(SYS_RUNNING_CONFIG_CHANGED, node, previous.runningHash, running.hash);
   if (startupChanged && !previous.startupHash.empty())
      PostChangeEvent(SYS_STARTUP_CONFIG_CHANGED, node, previous.startupHash, startup.hash);
   return true;
}

void SetAttribute(Node *node, const wchar_t *name, const wchar_t *value)
{
   node->setCustomAttribute(name, SharedString(value), 0, StateChange::IGNORE);
}

void SetAttribute(Node *node, const wchar_t *name, int64_t value)
{
   SetAttribute(node, name, std::to_wstring(value).c_str());
}

// Writes the attributes that OvCfgBackupGetLastJobStatus reads back: 0 for success, 1 for failure.
// With renewBackupTime false the earlier time stays on the node. The status update comes last,
// once the attributes hold the new outcome.
void RecordOutcome(Node *node, bool success, const wchar_t *message, bool renewBackupTime, time_t now)
{
   if (renewBackupTime)
      SetAttribute(node, ATTR_LAST_BACKUP_TIME, static_cast<int64_t>(now));
   SetAttribute(node, ATTR_LAST_JOB_STATUS, static_cast<int64_t>(success ? 0 : 1));
   SetAttribute(node, ATTR_LAST_JOB_MESSAGE, message);
   UpdateNodeConfigBackupStatus(node);
}
} // namespace

void ExecuteBackupJob(const std::shared_ptr<Node> &node)
{
   ovlog_debug_tag(CFGBACKUP_DEBUG_TAG, 5, L"ExecuteBackupJob(%ls [%u]): started", node->getName(), node->getId());
   NetworkDeviceDriver *driver = node->getDriver();
   if ((driver == nullptr) || !driver->isConfigBackupSupported())
   {
      ovlog_debug_tag(CFGBACKUP_DEBUG_TAG, 5, L"ExecuteBackupJob(%ls [%u]): driver does not support config backup", node->getName(),
                      node->getId());
      RecordOutcome(node.get(), false, L"Device driver does not support configuration backup", true, CfgBackupNow());
      return;
   }

   NodeDeviceContext context(node, nullptr);
   FetchedConfig running = Fetch(*node, &NetworkDeviceDriver::getRunningConfig, driver, &context, L"running");
   FetchedConfig startup = Fetch(*node, &NetworkDeviceDriver::getStartupConfig, driver, &context, L"startup");
   // Taken after both reads, and used for the row as well as for the node's attribute, so the two
   // agree however long the device took to answer.
   time_t now = CfgBackupNow();
   // One configuration is enough to go on; the job fails here only when both are absent.
   if (!running.present && !startup.present)
   {
      ovlog_debug_tag(CFGBACKUP_DEBUG_TAG, 4, L"ExecuteBackupJob(%ls [%u]): no configuration data retrieved, job failed", node->getName(),
                      node->getId());
      RecordOutcome(node.get(), false, L"No configuration data could be retrieved from device", true, now);
      return;
   }

   bool success = false;
   // The connection is taken from the pool only now, so a slow device does not hold one while it
   // is being read.
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   if (hdb != nullptr)
   {
      success = StoreOrConfirm(hdb, *node, std::move(running), std::move(startup), static_cast<int32_t>(now));
      DBConnectionPoolReleaseConnection(hdb);
   }
   // Success writes an empty message, which replaces the text of an earlier failure. When storing
   // failed, the backup time is left as it was.
   RecordOutcome(node.get(), success, success ? L"" : L"Failed to store backup in database", success, now);
   ovlog_debug_tag(CFGBACKUP_DEBUG_TAG, 5, L"ExecuteBackupJob(%ls [%u]): completed (success=%ls)", node->getName(), node->getId(),
                   success ? L"yes" : L"no");
}
