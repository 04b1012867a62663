// The trap log writer: one thread, one prepared statement and one transaction a batch.
#include "snmp-trap-record.h"

#include "ovcore-comm-queues.h"
#include "ovcore-configvars.h"
#include "ovcore-ha.h"

#include <ovdb.h>
#include <ovlog.h>
#include <ovqueue.h>
#include <ovthread.h>

#include <atomic>

#include <algorithm>

#define DEBUG_TAG L"snmp.trap"

static ObjectQueue<SnmpTrap> s_writerQueue(1024, Ownership::True);
static THREAD s_writerThread = INVALID_THREAD_HANDLE;
// Read by the statistics collector and the console.
static std::atomic<bool> s_writerRunning{false};

void QueueSnmpTrapForWriting(SnmpTrap *trap)
{
   s_writerQueue.put(trap);
}

static bool IsPostgreSQLFamily()
{
   return (g_dbSyntax == DB_SYNTAX_PGSQL) || (g_dbSyntax == DB_SYNTAX_TSDB);
}

static bool InsertTrapRow(db_statement_t *stmt, const SnmpTrap &trap)
{
   String address = trap.sourceAddress.toString();
   String oid = trap.pdu->getTrapId().toString();
   DBBind(stmt, 1, DB_SQLTYPE_BIGINT, trap.id);
   DBBind(stmt, 2, DB_SQLTYPE_BIGINT, static_cast<int64_t>(trap.timestamp));
   DBBind(stmt, 3, DB_SQLTYPE_VARCHAR, address.cstr(), DB_BIND_STATIC);
   DBBind(stmt, 4, DB_SQLTYPE_INTEGER, trap.sourceNodeId);
   DBBind(stmt, 5, DB_SQLTYPE_INTEGER, trap.zoneUIN);
   DBBind(stmt, 6, DB_SQLTYPE_VARCHAR, oid.cstr(), DB_BIND_STATIC);
   DBBind(stmt, 7, DB_SQLTYPE_TEXT, trap.varbinds.cstr(), DB_BIND_STATIC);
   return DBExecute(stmt);
}

// On PostgreSQL a failed statement aborts the whole transaction; a savepoint
// around each row keeps the rows before and after a refused one.
static void WriteTrapRow(db_handle_t *hdb, db_statement_t *stmt, const SnmpTrap &trap, bool savepoints)
{
   auto insert = [stmt, &trap] { return InsertTrapRow(stmt, trap); };
   if (savepoints ? DBWriteInSavepoint(hdb, insert) : insert())
      return;
   ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG, L"SNMP trap %lld could not be written to the trap log", static_cast<long long>(trap.id));
}

enum class BatchEnd
{
   Continue,
   Stop,
   Fenced
};

// Writes the first record and whatever follows it without waiting, up to the batch size.
static BatchEnd WriteBatch(db_handle_t *hdb, db_statement_t *stmt, SnmpTrap *first, int maxRecords)
{
   bool savepoints = IsPostgreSQLFamily();
   SnmpTrap *trap = first;
   for (int count = 0;;)
   {
      if (HACheckFence())
      {
         delete trap;
         return BatchEnd::Fenced;
      }
      WriteTrapRow(hdb, stmt, *trap, savepoints);
      delete trap;
      if (++count >= maxRecords)
         return BatchEnd::Continue;
      trap = s_writerQueue.get();
      if (trap == nullptr)
         return BatchEnd::Continue;
      if (trap == ObjectQueue<SnmpTrap>::stopMarker())
         return BatchEnd::Stop;
   }
}

static const wchar_t *TrapInsertStatement()
{
   return (g_dbSyntax == DB_SYNTAX_TSDB)
              ? L"INSERT INTO snmp_trap_log (trap_id,trap_timestamp,ip_addr,object_id,zone_uin,trap_oid,trap_varlist) "
                L"VALUES (?,to_timestamp(?),?,?,?,?,?)"
              : L"INSERT INTO snmp_trap_log (trap_id,trap_timestamp,ip_addr,object_id,zone_uin,trap_oid,trap_varlist) VALUES (?,?,?,?,?,?,?)";
}

// False when the writer is to end.
static bool WriteFrom(SnmpTrap *first, int maxRecords)
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_statement_t *stmt = DBPrepare(hdb, TrapInsertStatement(), true);
   if (stmt == nullptr)
   {
      ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG, L"SNMP trap %lld could not be written to the trap log", static_cast<long long>(first->id));
      delete first;
      DBConnectionPoolReleaseConnection(hdb);
      return true;
   }
   DBBegin(hdb);
   BatchEnd end = WriteBatch(hdb, stmt, first, maxRecords);
   if (end == BatchEnd::Fenced)
      DBRollback(hdb);
   else
      DBCommit(hdb);
   DBFreeStatement(stmt);
   DBConnectionPoolReleaseConnection(hdb);
   return end == BatchEnd::Continue;
}

static void TrapWriterThread()
{
   ThreadSetName("SNMPTrapWrt");
   ovlog_debug_tag(DEBUG_TAG, 1, L"SNMP trap database writer started");
   int maxRecords = std::max(1, ConfigReadInt(L"DBWriter.MaxRecordsPerTransaction", 1000));
   for (;;)
   {
      SnmpTrap *trap = s_writerQueue.getOrBlock();
      if ((trap == ObjectQueue<SnmpTrap>::stopMarker()) || !WriteFrom(trap, maxRecords))
         break;
   }
   ovlog_debug_tag(DEBUG_TAG, 1, L"SNMP trap database writer stopped");
}

int64_t GetSnmpTrapWriterQueueSize()
{
   return s_writerRunning ? static_cast<int64_t>(s_writerQueue.size()) : -1;
}

void StartSnmpTrapWriter()
{
   s_writerRunning = true;
   s_writerThread = ThreadCreateEx(TrapWriterThread);
}

void StopSnmpTrapWriter()
{
   if (s_writerThread == INVALID_THREAD_HANDLE)
      return;
   s_writerQueue.putStopMarker();
   ThreadJoin(s_writerThread);
   s_writerThread = INVALID_THREAD_HANDLE;
   s_writerRunning = false;
}
