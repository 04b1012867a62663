// Transactions of the background writers that are tried again instead of
// dropping what they carry: a begin or a commit that fails (a lost or
// overloaded server, a full disk, SQLite refusing a commit as busy), and
// the wait for a connection. The data writers, the receivers' log table
// writers and the event logger share them, so that every writer gives up at
// the same moments: when the node is fenced, and once the shutdown has begun
// and the database has kept refusing for a bounded time, so that the server
// can stop.
//
// Thread-safety: any writer thread, each on its own connection.
#pragma once

#include <ovdb.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// A pooled connection for one write, given back at the end of the scope.
// While the server runs it is waited for as long as it takes; once shutdown
// has begun only while the writers may try again, so that a pool that can
// open no connection does not hold the stop. Null then, and on a fenced
// node.
class WriterConnection
{
 public:
   WriterConnection();
   ~WriterConnection();
   WriterConnection(const WriterConnection &) = delete;
   WriterConnection &operator=(const WriterConnection &) = delete;

   db_handle_t *get() const { return m_handle; }

 private:
   db_handle_t *m_handle;
};

// Begins a transaction, waiting and trying again after a failure; false
// when the node is fenced or the shutdown's wait has run out.
bool BeginWithRetry(db_handle_t *hdb);

// Runs a write of a batch in a transaction: a fast pass (careful false),
// and after its failure a rolled back transaction and a careful pass that
// isolates each failing row. A failed commit rolls back and writes the
// whole batch again, so it never drops what it carried (a repeat of rows
// that did reach the database is skipped by the careful pass). False only
// when the node is fenced or the shutdown's wait has run out. A pipelined
// fast pass sends its executions into a pipeline between the begin and the
// commit (DBExecutePipelined, leaving the pipeline open), and any failure
// in it, the commit's too, goes on to the careful pass.
using BatchWrite = std::function<bool(bool careful)>;
bool WriteBatchInTransaction(db_handle_t *hdb, const BatchWrite &write, bool pipelined = false);
// Pipelined batches chained in one pipeline, each in its own transaction;
// how many of them, from the first, were written.
size_t WriteBatchesInTransactions(db_handle_t *hdb, const std::vector<BatchWrite> &writes);
// A statement or plain query, run again while SQLite answers busy after its
// own time-out (until the shutdown's wait is over). The error text of the
// last attempt goes to errorText.
bool ExecuteWithRetry(db_statement_t *stmt, wchar_t *errorText);
bool QueryWithRetry(db_handle_t *hdb, const wchar_t *query, wchar_t *errorText);

// Test seams: the begin and commit calls of the writers (by default
// WriterBegin and WriterCommit: DBBegin and DBCommit, in a pipeline
// DBBeginPipelined and DBCommitPipelined). In cluster mode the begin holds
// the lease row in the transaction (HAHoldLease), so that nothing a writer
// began commits after the other node takes over.
bool WriterBegin(db_handle_t *hdb, bool pipelined);
bool WriterCommit(db_handle_t *hdb, bool pipelined);
extern bool (*g_dbWriterBegin)(db_handle_t *hdb, bool pipelined);
extern bool (*g_dbWriterCommit)(db_handle_t *hdb, bool pipelined);
// How long, in all, the writers try again once shutdown has begun, and,
// for tests that call a stop off, the whole wait given back to the next.
extern uint32_t g_dbWriterRetryWaitAtShutdownMs;
void ResetDBWriterRetryWait();
