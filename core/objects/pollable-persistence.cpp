// The completion times of the persistent poll states that outlive a restart:
// configuration and instance discovery, in pollable_objects, in 64-bit
// seconds so that they stay right after 2038.
#include "ovcore-objects-netobj.h"
#include "ovcore-objects-pollable.h"

#include <ovdb.h>

// False means that the query could not be prepared or run.
bool Pollable::loadFromDatabase(db_handle_t *hdb, uint32_t id)
{
   db_statement_t *statement = DBPrepare(hdb, L"SELECT config_poll_timestamp,instance_poll_timestamp FROM pollable_objects WHERE id=?");
   if (statement == nullptr)
      return false;
   DBBind(statement, 1, DB_SQLTYPE_INTEGER, id);
   db_result_t *result = DBSelectPrepared(statement);
   DBFreeStatement(statement);
   if (result == nullptr)
      return false;
   // An object without a row is no failure: its completion times stay as they were and the load
   // still succeeds.
   if (DBGetNumRows(result) > 0)
   {
      m_configurationPoll.setLastCompleted(DBGetFieldInt64(result, 0, 0));
      m_instanceDiscoveryPoll.setLastCompleted(DBGetFieldInt64(result, 0, 1));
   }
   DBFreeResult(result);
   // Due times follow from the completions just set, so a quiet time worked out before the load no
   // longer holds.
   wakeForNextScan();
   return true;
}

bool Pollable::saveToDatabase(db_handle_t *hdb)
{
   // The list is passed without a length; the null ends it.
   static const wchar_t *const columns[] = {L"config_poll_timestamp", L"instance_poll_timestamp", nullptr};
   return m_owner->mergeClassRow(hdb, L"pollable_objects", columns,
                                 [this](db_statement_t *statement)
                                 {
                                    // The places bound here follow the order of the column list,
                                    // so a new column needs its bind at the same position.
                                    DBBind(statement, 1, DB_SQLTYPE_BIGINT, static_cast<int64_t>(m_configurationPoll.getLastCompleted()));
                                    DBBind(statement, 2, DB_SQLTYPE_BIGINT, static_cast<int64_t>(m_instanceDiscoveryPoll.getLastCompleted()));
                                 });
}
