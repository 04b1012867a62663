// A power domain's row in `power_domains`, beside the data collection
// container's.
#include "ovcore-business-powerdomain.h"
#include "ovcore-objects-changes.h"
#include "ovcore-objects-load-slots.h"

#include <ovdb.h>

// Keeps a power domain's type, feed tag and rated power in step between memory and its database
// row. Save, delete and load first run the DataCollectionContainer method of the same name and go
// on to `power_domains` only when that succeeds. The column list ends with nullptr, and its order
// must match the bind positions 1 to 3 in saveToDatabase.
static const wchar_t *const s_powerDomainColumns[] = {L"domain_type", L"feed_tag", L"rated_power", nullptr};

bool PowerDomain::saveToDatabase(db_handle_t *hdb)
{
   // The row is written only when CHANGE_CLASS_DATA is set; otherwise this half counts as success
   // and `power_domains` is left alone.
   return DataCollectionContainer::saveToDatabase(hdb) &&
          (!isModified(CHANGE_CLASS_DATA) || NetObj::mergeClassRow(hdb, L"power_domains", s_powerDomainColumns,
                                                                   [this](db_statement_t *statement)
                                                                   {
                                                                      DBBind(statement, 1, DB_SQLTYPE_INTEGER,
                                                                             static_cast<int32_t>(m_domainType));
                                                                      DBBind(statement, 2, DB_SQLTYPE_VARCHAR, m_feedTag.cstr(),
                                                                             DB_BIND_STATIC, POWER_DOMAIN_FEED_TAG_MAX_LENGTH);
                                                                      DBBind(statement, 3, DB_SQLTYPE_INTEGER, m_ratedPower);
                                                                   }));
}

bool PowerDomain::deleteFromDatabase(db_handle_t *hdb)
{
   return DataCollectionContainer::deleteFromDatabase(hdb) && ExecuteQueryOnObject(hdb, id, L"DELETE FROM power_domains WHERE id=?");
}

bool PowerDomain::loadFromDatabase(db_handle_t *hdb, uint32_t objectId, db_statement_t **preparedStatements)
{
   return DataCollectionContainer::loadFromDatabase(hdb, objectId, preparedStatements) &&
          loadCachedRow(hdb, preparedStatements, LOAD_SLOT_POWER_DOMAIN,
                        L"SELECT domain_type,feed_tag,rated_power FROM power_domains WHERE id=?",
                        [this](db_result_t *result)
                        {
                           // A stored code outside the known types loads as POWER_DOMAIN_OTHER and
                           // does not fail the load.
                           m_domainType = PowerDomainTypeOrOther(DBGetFieldUInt32(result, 0, 0));
                           // One place more than the limit leaves room for the terminator.
                           wchar_t feedTag[POWER_DOMAIN_FEED_TAG_MAX_LENGTH + 1] = L"";
                           DBGetField(result, 0, 1, feedTag, POWER_DOMAIN_FEED_TAG_MAX_LENGTH + 1);
                           m_feedTag = feedTag;
                           m_ratedPower = DBGetFieldInt32(result, 0, 2);
                        });
}
