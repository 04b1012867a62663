// The journal writer: one row per object or alarm change, in the writer's own
// transaction, numbered from an atomic head. A number taken by an insert that
// fails or rolls back is never reused; the standby ages such gaps out. A
// transaction that appended holds the lease row until it ends
// (HAHoldLease), so no change of this node commits after a takeover.
#include <ovcore-kernel-ha-controller.h>
#include <ovcore-kernel-ha-journal.h>
#include <ovcore-kernel-ha.h>
#include <ovdb.h>
#include <ovlog.h>

#include <atomic>
#include <cwchar>

#define DEBUG_TAG L"ha.journal"

static std::atomic<int64_t> s_head{0};
static std::atomic<bool> s_writerEnabled{false};

int64_t HAJournalGetHead()
{
   return s_head;
}

bool HAJournalIsWriterEnabled()
{
   return s_writerEnabled;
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
   return s_writerEnabled && HAHoldLease(hdb) && InsertJournalRow(hdb, entity, change, entityId, entityClass);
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
