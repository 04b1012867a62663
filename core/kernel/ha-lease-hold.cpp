// The lease row held by a writer's transaction. The writers of this node
// (the change journal, the data, event and log writers) hold it FOR KEY
// SHARE on PostgreSQL until their transaction ends, and the other node's
// acquisition takes the row FOR UPDATE, so a takeover waits for every open
// transaction of this node and nothing of it commits afterwards. A session
// left idle in such a transaction (a stopped process, a stalled link) is
// ended by the database after the fence margin, which lets the takeover go
// on. The statement fails, rather than finding no row, when the row no
// longer names this node, so that the transaction cannot commit even when
// it went on in a pipeline. The open holding transactions are counted so
// that a release can wait for them.
#include "ha-lease.h"

#include <ovcore-kernel-ha.h>
#include <ovdb.h>
#include <ovlog.h>
#include <ovtext.h>

#include <condition_variable>
#include <memory>
#include <mutex>

#define DEBUG_TAG L"ha.lease"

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

bool IsPostgres(int syntax)
{
   return syntax == DB_SYNTAX_PGSQL || syntax == DB_SYNTAX_TSDB;
}

// Every writer's transaction runs it, so the dialect comes from the process
// setting: asking the connection costs catalogue queries each time.
String HoldStatementText(int syntax, const wchar_t *now)
{
   const wchar_t *heldRow = L"FROM ha_lease WHERE lease_id=1 AND term=? AND holder_guid=? AND holder_incarnation=? AND expires_at>";
   if (!IsPostgres(syntax))
      return String::format(L"SELECT term %ls%ls", heldRow, now);
   return String::format(L"SELECT CAST(CASE WHEN count(*)=1 THEN '1' ELSE 'cluster lease not held by this node' END AS integer) FROM "
                         L"(SELECT set_config('idle_in_transaction_session_timeout','%u',true) %ls%ls FOR KEY SHARE) held",
                         HAGetConfig().fenceMargin * 1000, heldRow, now);
}

bool RunHoldStatement(db_statement_t *statement, bool pipelined)
{
   if (pipelined && IsPostgres(g_dbSyntax))
      return DBExecutePipelined(statement, nullptr);
   db_result_t *result = DBSelectPrepared(statement);
   if (result == nullptr)
      return false;
   bool held = DBGetNumRows(result) == 1;
   DBFreeResult(result);
   return held;
}
} // namespace

bool HAWaitForLeaseHolders(uint32_t timeoutMs)
{
   std::unique_lock<std::mutex> lock(s_openLock);
   return s_openChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), [] { return s_openTransactions == 0; });
}

bool HAHoldLease(db_handle_t *hdb, bool pipelined)
{
   if (!HAIsClusterMode())
      return true;
   HALeaseManager *manager = HAGetLeaseManager();
   const wchar_t *now = HAGetDBTimeExpression(g_dbSyntax);
   if (manager == nullptr || now == nullptr || HACheckFence())
      return false;
   db_statement_t *statement = DBPrepareCached(hdb, HoldStatementText(g_dbSyntax, now).cstr());
   if (statement == nullptr)
      return false;
   wchar_t guid[40];
   DBBind(statement, 1, DB_SQLTYPE_BIGINT, manager->getHeldTerm());
   DBBind(statement, 2, DB_SQLTYPE_VARCHAR, manager->getNodeGuid().toString(guid), DB_BIND_TRANSIENT);
   DBBind(statement, 3, DB_SQLTYPE_BIGINT, static_cast<int64_t>(manager->getIncarnation()));
   DBAfterCommit(hdb, [open = std::make_shared<OpenTransaction>()]() {});
   bool held = RunHoldStatement(statement, pipelined);
   DBFreeStatement(statement);
   if (!held)
      ovlog_debug_tag(DEBUG_TAG, 4, L"Transaction refused: the lease row no longer names this node as holder");
   return held;
}
