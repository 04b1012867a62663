// The lease manager's dedicated connection and the lease row as it reads it:
// the statements are built for the connection's dialect, with the database
// clock in every comparison, so two nodes with drifting clocks still agree.
#include "ha-lease.h"

#include <ovcore-kernel-ha.h>
#include <ovdb.h>
#include <ovlog.h>
#include <ovtext.h>

#include <climits>

#define DEBUG_TAG L"ha.lease"

bool HALeaseManager::connect()
{
   db_handle_t *hdb = m_connectionProvider ? m_connectionProvider() : nullptr;
   if (hdb == nullptr)
   {
      ovlog_debug_tag(DEBUG_TAG, 5, L"Cannot establish dedicated database connection");
      return false;
   }
   int syntax = DBGetSyntax(hdb);
   if (HAGetDBTimeExpression(syntax) == nullptr)
   {
      ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG, L"Database syntax %d is not supported in cluster mode", syntax);
      DBDisconnect(hdb);
      m_state = HALeaseState::STOPPED;
      return false;
   }
   // A lost connection must fail the statement, not block it in a reconnect.
   DBEnableReconnect(hdb, false);
   if (syntax == DB_SYNTAX_PGSQL || syntax == DB_SYNTAX_TSDB)
      DBQuery(hdb, String::format(L"SET statement_timeout=%u", m_timing.refreshInterval * 1000).cstr());
   m_connection = hdb;
   prepareStatements();
   ovlog_debug_tag(DEBUG_TAG, 4, L"Dedicated database connection established (syntax %d)", syntax);
   return true;
}

void HALeaseManager::disconnect()
{
   if (m_connection == nullptr)
      return;
   DBDisconnect(m_connection);
   m_connection = nullptr;
   m_connectionDropped = true;
}

void HALeaseManager::prepareStatements()
{
   const wchar_t *now = HAGetDBTimeExpression(DBGetSyntax(m_connection));
   uint32_t validity = m_timing.validity;
   // On PostgreSQL the acquisition takes the row FOR UPDATE first: that waits
   // for every transaction of the old holder that still holds the row (the
   // writers' FOR KEY SHARE, HAHoldLease), which a plain update would not.
   int syntax = DBGetSyntax(m_connection);
   bool postgres = syntax == DB_SYNTAX_PGSQL || syntax == DB_SYNTAX_TSDB;
   swprintf(m_acquireSql, countof(m_acquireSql),
            L"%lsUPDATE ha_lease SET term=term+1,holder_guid=?,holder_incarnation=?,holder_name=?,holder_address=?,acquired_at=%ls,expires_at=%ls+%u "
            L"WHERE lease_id=%ls AND expires_at<%ls",
            postgres ? L"WITH held AS (SELECT lease_id FROM ha_lease WHERE lease_id=1 FOR UPDATE) " : L"", now, now, validity,
            postgres ? L"(SELECT lease_id FROM held)" : L"1", now);
   swprintf(m_refreshSql, countof(m_refreshSql),
            L"UPDATE ha_lease SET expires_at=%ls+%u WHERE lease_id=1 AND term=? AND holder_guid=? AND holder_incarnation=?", now, validity);
   wcslcpy(m_releaseSql, L"UPDATE ha_lease SET expires_at=0 WHERE lease_id=1 AND term=? AND holder_guid=? AND holder_incarnation=?",
           countof(m_releaseSql));
   swprintf(m_readSql, countof(m_readSql),
            L"SELECT term,holder_guid,holder_incarnation,holder_name,expires_at-(%ls),holder_address FROM ha_lease WHERE lease_id=1", now);
}

HALeaseManager::LeaseRow HALeaseManager::readLease()
{
   LeaseRow row = {INT64_MIN, 0, 0, uuid()};
   db_result_t *result = DBSelect(m_connection, m_readSql);
   if (result == nullptr)
   {
      ovlog_debug_tag(DEBUG_TAG, 5, L"Lease table read failed, dropping database connection");
      disconnect();
      return row;
   }
   if (DBGetNumRows(result) == 0)
   {
      ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG, L"Lease table is empty (missing seed row) - database is not initialized correctly");
      DBFreeResult(result);
      return row;
   }
   row.term = DBGetFieldInt64(result, 0, 0);
   row.holder = DBGetFieldGUID(result, 0, 1);
   row.incarnation = static_cast<uint64_t>(DBGetFieldInt64(result, 0, 2));
   row.remaining = DBGetFieldInt64(result, 0, 4);
   {
      FastLockGuard guard(m_statusLock);
      m_status.term = row.term;
      m_status.holderGuid = row.holder;
      DBGetField(result, 0, 3, m_status.holderName, countof(m_status.holderName));
      DBGetField(result, 0, 5, m_status.holderAddress, countof(m_status.holderAddress));
      m_status.remainingValidity = row.remaining;
      m_status.timestamp = time(nullptr);
   }
   DBFreeResult(result);
   return row;
}
