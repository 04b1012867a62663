// The trap log writer, run by the thread "SNMPTrapWrt" as every log table
// writer runs (log-table-writer.h): one COPY a transaction on PostgreSQL,
// which keeps up with the receiver where one insert and savepoint a row did
// not. Traps keep the ids the receiver gave them.
#include "log-table-writer.h"
#include "snmp-trap-drops.h"
#include "snmp-trap-record.h"

#include "ovcore-comm-queues.h"

#include <ovlog.h>
#include <ovqueue.h>
#include <ovthread.h>

#include <atomic>
#include <string>

#define DEBUG_TAG L"snmp.trap"

// Longest address and OID texts that go into a row; both the bound and the COPY form use these
// limits, so a trap is stored alike either way.
static const size_t MAX_ADDRESS = 48;
static const size_t MAX_TRAP_OID = 255;

static ObjectQueue<SnmpTrap> s_writerQueue(1024, Ownership::True);
static THREAD s_writerThread = INVALID_THREAD_HANDLE;
// Read by the statistics collector and the console.
static std::atomic<bool> s_writerRunning{false};

// The queue takes over the record, so the caller must not touch the trap after this call.
void QueueSnmpTrapForWriting(SnmpTrap *trap)
{
   s_writerQueue.put(trap);
}

// Parameters are numbered from base + 1, so one statement can hold several rows: base 0 fills 1 to
// 7, base 7 fills 8 to 14. The order must match the column list in s_trapLogTable.
static void BindTrapRow(db_statement_t *stmt, int base, uint64_t id, const SnmpTrap &trap)
{
   DBBind(stmt, base + 1, DB_SQLTYPE_BIGINT, static_cast<int64_t>(id));
   DBBind(stmt, base + 2, DB_SQLTYPE_BIGINT, static_cast<int64_t>(trap.timestamp));
   // The address text is a temporary that is gone after this statement, so it is bound as
   // transient.
   DBBind(stmt, base + 3, DB_SQLTYPE_VARCHAR, trap.sourceAddress.toString().cstr(), DB_BIND_TRANSIENT, static_cast<int>(MAX_ADDRESS));
   DBBind(stmt, base + 4, DB_SQLTYPE_INTEGER, trap.sourceNodeId);
   DBBind(stmt, base + 5, DB_SQLTYPE_INTEGER, trap.zoneUIN);
   DBBind(stmt, base + 6, DB_SQLTYPE_VARCHAR, trap.trapOid.cstr(), DB_BIND_TRANSIENT, static_cast<int>(MAX_TRAP_OID));
   // Bound as static, so the trap and its varbinds must stay alive and unchanged until the
   // statement has run.
   DBBind(stmt, base + 7, DB_SQLTYPE_TEXT, trap.varbinds.cstr(), DB_BIND_STATIC);
}

// Writes the same seven values in the same order as BindTrapRow; a column added to one must be
// added to the other, to the column list and to both placeholder lists. The newline ends the row.
static void AppendTrapCopyRow(std::string *data, uint64_t id, const SnmpTrap &trap)
{
   AppendCopyNumber(data, static_cast<int64_t>(id));
   AppendCopyNumber(data, static_cast<int64_t>(trap.timestamp));
   AppendCopyText(data, trap.sourceAddress.toString().cstr(), MAX_ADDRESS);
   AppendCopyNumber(data, trap.sourceNodeId);
   AppendCopyNumber(data, trap.zoneUIN);
   AppendCopyText(data, trap.trapOid.cstr(), MAX_TRAP_OID);
   DBAppendCopyValue(data, trap.varbinds.cstr());
   data->push_back('\n');
}

static void ReportRefusedTrapRow(uint64_t id, const SnmpTrap &, const wchar_t *errorText)
{
   CountTrapsRefusedByDatabase();
   ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG, L"SNMP trap %lld could not be written to the trap log (%ls)", static_cast<long long>(id),
                   errorText);
}

static uint64_t TrapId(const SnmpTrap &trap)
{
   // Ids are signed in the record and unsigned in the table writer; the row functions cast them
   // back, which restores the same number.
   return static_cast<uint64_t>(trap.id);
}

// Two placeholder lists are given because the timestamp is bound as Unix seconds: the second list
// converts it with to_timestamp, the first stores the number as it is. The 7 has to equal the
// number of columns and of placeholders.
static const LogTable<SnmpTrap> s_trapLogTable = {L"snmp_trap_log",
                                                  L"trap_id,trap_timestamp,ip_addr,object_id,zone_uin,trap_oid,trap_varlist",
                                                  7,
                                                  L"(?,?,?,?,?,?,?)",
                                                  L"(?,to_timestamp(?),?,?,?,?,?)",
                                                  "SNMPTrapWrt",
                                                  L"SNMP trap database writer",
                                                  DEBUG_TAG,
                                                  nullptr,
                                                  BindTrapRow,
                                                  AppendTrapCopyRow,
                                                  ReportRefusedTrapRow,
                                                  TrapId};

static void TrapWriterThread()
{
   RunLogTableWriter(s_trapLogTable, &s_writerQueue);
}

int64_t GetSnmpTrapWriterQueueSize()
{
   // Gives -1 while no writer runs, so that a stopped writer can be told from an empty queue,
   // which gives 0.
   return s_writerRunning ? static_cast<int64_t>(s_writerQueue.size()) : -1;
}

void StartSnmpTrapWriter()
{
   // Set before the thread is created, so the queue size is reported from the very start.
   s_writerRunning = true;
   s_writerThread = ThreadCreateEx(TrapWriterThread);
}

void StopSnmpTrapWriter()
{
   // Without a running writer there is nobody to take a stop marker, so none is put; this also
   // makes a second stop harmless.
   if (s_writerThread == INVALID_THREAD_HANDLE)
      return;
   s_writerQueue.putStopMarker();
   // Waits until the writer has worked through the records ahead of the marker. The running flag
   // is cleared only afterwards, so the shrinking queue stays visible meanwhile.
   ThreadJoin(s_writerThread);
   s_writerThread = INVALID_THREAD_HANDLE;
   s_writerRunning = false;
}
