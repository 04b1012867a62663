// The journal writer: one row per object or alarm change, in the writer's own
// transaction, numbered from an atomic head. A number taken by an insert that
// fails or rolls back is never reused; the standby ages such gaps out.
//
// A transaction that appended holds the lease row (FOR KEY SHARE on
// PostgreSQL) until it ends, and the other node's acquisition takes the row
// FOR UPDATE, so no change of this node commits after a takeover; a session
// left idle in such a transaction (a stopped process, a stalled link) is
// ended by the database after the fence margin, which lets the takeover go on.
// The open journalled transactions are counted so that a release can wait
// for them.
#include "ha-lease.h"

#include <ovcore-kernel-ha-controller.h>
#include <ovcore-kernel-ha-journal.h>
#include <ovcore-kernel-ha.h>
#include <ovdb.h>
#include <ovlog.h>
#include <ovtext.h>
#include <ovtime.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

#define DEBUG_TAG L"ha.journal"

static std::atomic<int64_t> s_head{0};
static std::atomic<bool> s_writerEnabled{false};

static std::mutex s_openLock;
static std::condition_variable s_openChanged;
static int s_openTransactions = 0;

namespace
{
// Lives as long as the caller's transaction: the connection drops it after
// the commit or at the rollback.
struct OpenTransaction
{
   OpenTransaction()
   {
      std::lock_guard<std::mutex> guard(s_openLock);
      s_openTransactions++;
   }
   ~OpenTransaction()
   {
      std::lock_guard<std::mutex> guard(s_openLock);
      if (--s_openTransactions == 0)
         s_openChanged.notify_all();
   }
};
} // namespace

bool HAJournalWaitForOpenTransactions(uint32_t timeoutMs)
{
   std::unique_lock<std::mutex> lock(s_openLock);
   return s_openChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), [] { return s_openTransactions == 0; });
}

int64_t HAJournalGetHead()
{
   return s_head;
}

bool HAJournalIsWriterEnabled()
{
   return s_writerEnabled;
}

static bool IsPostgres(int syntax)
{
   return syntax == DB_SYNTAX_PGSQL || syntax == DB_SYNTAX_TSDB;
}

// Every append runs these two statements, so the dialect comes from the
// process setting: asking the connection costs catalogue queries each time.
static bool HoldLeaseRow(db_handle_t *hdb, const HALeaseManager &manager)
{
   int syntax = g_dbSyntax;
   const wchar_t *now = HAGetDBTimeExpression(syntax);
   if (now == nullptr)
      return false;
   String query = IsPostgres(syntax)
                      ? String::format(L"SELECT set_config('idle_in_transaction_session_timeout','%u',true) FROM ha_lease WHERE lease_id=1 AND "
                                       L"term=? AND holder_guid=? AND holder_incarnation=? AND expires_at>%ls FOR KEY SHARE",
                                       HAGetConfig().fenceMargin * 1000, now)
                      : String::format(L"SELECT term FROM ha_lease WHERE lease_id=1 AND term=? AND holder_guid=? AND holder_incarnation=? AND "
                                       L"expires_at>%ls",
                                       now);
   db_statement_t *statement = DBPrepareCached(hdb, query.cstr());
   if (statement == nullptr)
      return false;
   wchar_t guid[40];
   DBBind(statement, 1, DB_SQLTYPE_BIGINT, manager.getHeldTerm());
   DBBind(statement, 2, DB_SQLTYPE_VARCHAR, manager.getNodeGuid().toString(guid), DB_BIND_TRANSIENT);
   DBBind(statement, 3, DB_SQLTYPE_BIGINT, static_cast<int64_t>(manager.getIncarnation()));
   db_result_t *result = DBSelectPrepared(statement);
   DBFreeStatement(statement);
   if (result == nullptr)
      return false;
   bool held = DBGetNumRows(result) == 1;
   DBFreeResult(result);
   if (!held)
      ovlog_debug_tag(DEBUG_TAG, 4, L"Journal append refused: the lease row no longer names this node as holder");
   return held;
}

static bool InsertJournalRow(db_handle_t *hdb, HAJournalEntityType entity, HAJournalChangeType change, uint32_t entityId, int entityClass)
{
   wchar_t query[256];
   swprintf(query, countof(query),
            L"INSERT INTO ha_change_journal (seq,entity_type,change_type,entity_id,entity_class,created_at) VALUES (?,'%lc','%lc',?,?,%ls)",
            static_cast<wint_t>(L'0' + entity), static_cast<wint_t>(L'0' + change), HAGetDBTimeExpression(g_dbSyntax));
   db_statement_t *statement = DBPrepareCached(hdb, query);
   if (statement == nullptr)
      return false;
   DBBind(statement, 1, DB_SQLTYPE_BIGINT, ++s_head);
   DBBind(statement, 2, DB_SQLTYPE_INTEGER, entityId);
   DBBind(statement, 3, DB_SQLTYPE_INTEGER, static_cast<int32_t>(entityClass));
   bool inserted = DBExecute(statement);
   DBFreeStatement(statement);
   return inserted;
}

bool HAJournalAppend(db_handle_t *hdb, HAJournalEntityType entity, HAJournalChangeType change, uint32_t entityId, int entityClass)
{
   if (!HAIsClusterMode())
      return true;
   HALeaseManager *manager = HAGetLeaseManager();
   if (!s_writerEnabled || manager == nullptr || HACheckFence())
      return false;
   DBAfterCommit(hdb, [open = std::make_shared<OpenTransaction>()]() {});
   return HoldLeaseRow(hdb, *manager) && InsertJournalRow(hdb, entity, change, entityId, entityClass);
}

bool HAJournalInitWriter()
{
   if (!HAIsClusterMode())
      return true;
   int64_t head = HAJournalComputeHead();
   if (head < 0)
   {
      ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG, L"Cannot read change journal head");
      return false;
   }
   int64_t raised = head + HAGetRecordIdGap();
   int64_t current = s_head;
   while (current < raised && !s_head.compare_exchange_weak(current, raised))
   {
   }
   s_writerEnabled = true;
   HAJournalSaveWatermark(s_head);
   ovlog_debug_tag(DEBUG_TAG, 2, L"Change journal writer initialized (head %lld)", static_cast<long long>(s_head.load()));
   return true;
}
