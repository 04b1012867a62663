// A cloud domain's row in `cloud_domains`, beside the data collection
// target's, with its credentials in the encrypted form.
#include "ovcore-classes-clouddomain.h"

#include "ovcore-classes-stored-credentials.h"
#include "ovcore-objects-load-slots.h"

#include <ovdb.h>
#include <ovunicode-string.h>

// Stores a cloud domain's connector, discovery settings, last discovery result and credentials in
// one row. The credentials pass through ProtectCredentials on the way out and RevealCredentials on
// the way in, both given the object's guid, so the guid must be in place before readRow runs. The
// row is written after the data collection target's part succeeds and only when CHANGE_CLOUD_DATA
// is set, a flag that loading can set itself.
static const wchar_t *const s_cloudDomainColumns[] = {L"connector_name",      L"credentials",        L"discovery_filter",
                                                      L"removal_policy",      L"grace_period",       L"last_discovery_status",
                                                      L"last_discovery_time", L"last_discovery_msg", nullptr};

bool CloudDomain::saveToDatabase(db_handle_t *hdb)
{
   if (!DataCollectionTarget::saveToDatabase(hdb))
      return false;
   if (!isModified(CHANGE_CLOUD_DATA))
      return true;
   // The text is copied under the mutex and converted after its release, so the lock covers only
   // the copy.
   m_mutex.lock();
   std::string credentials = m_credentials;
   m_mutex.unlock();
   String stored = ProtectCredentials(guid, credentials);
   return mergeClassRow(hdb, L"cloud_domains", s_cloudDomainColumns,
                        [this, &stored](db_statement_t *statement)
                        {
                           // Parameters follow s_cloudDomainColumns from 1, while readRow counts
                           // the same columns from 0: grace_period is parameter 5 here and column
                           // 4 there. The column list, the binds, the SELECT and readRow must
                           // change together.
                           DBBind(statement, 1, DB_SQLTYPE_VARCHAR, m_connectorName.cstr(), DB_BIND_TRANSIENT);
                           DBBind(statement, 2, DB_SQLTYPE_TEXT, stored.cstr(), DB_BIND_TRANSIENT);
                           DBBind(statement, 3, DB_SQLTYPE_TEXT, m_discoveryFilter.cstr(), DB_BIND_TRANSIENT);
                           DBBind(statement, 4, DB_SQLTYPE_INTEGER, static_cast<int32_t>(m_removalPolicy));
                           DBBind(statement, 5, DB_SQLTYPE_INTEGER, m_gracePeriod);
                           DBBind(statement, 6, DB_SQLTYPE_INTEGER, static_cast<int32_t>(m_lastDiscoveryStatus));
                           DBBind(statement, 7, DB_SQLTYPE_BIGINT, static_cast<int64_t>(m_lastDiscoveryTime));
                           // The converted String is gone at the end of this statement, so the
                           // bind must not keep a bare pointer to its buffer.
                           DBBind(statement, 8, DB_SQLTYPE_VARCHAR, String(m_lastDiscoveryMessage.c_str()).cstr(), DB_BIND_TRANSIENT);
                        });
}

bool CloudDomain::deleteFromDatabase(db_handle_t *hdb)
{
   return DataCollectionTarget::deleteFromDatabase(hdb) && ExecuteQueryOnObject(hdb, id, L"DELETE FROM cloud_domains WHERE id=?");
}

void CloudDomain::readRow(db_result_t *result)
{
   m_connectorName = DBGetFieldAsString(result, 0, 0);
   String stored = DBGetFieldAsString(result, 0, 1);
   m_credentials = RevealCredentials(guid, stored);
   // A text stored before it was kept encrypted is encrypted at the next save.
   if (IsPlainStoredCredentials(stored))
      m_modified |= CHANGE_CLOUD_DATA;
   // Has to follow the assignment of m_credentials above, so that it works on the text just
   // loaded.
   parseCredentials();
   m_discoveryFilter = DBGetFieldAsString(result, 0, 2);
   m_removalPolicy = static_cast<int16_t>(DBGetFieldInt32(result, 0, 3));
   m_gracePeriod = DBGetFieldUInt32(result, 0, 4);
   m_lastDiscoveryStatus = static_cast<int16_t>(DBGetFieldInt32(result, 0, 5));
   m_lastDiscoveryTime = static_cast<time_t>(DBGetFieldInt64(result, 0, 6));
   m_lastDiscoveryMessage = WideToUTF8(DBGetFieldAsString(result, 0, 7));
}

bool CloudDomain::loadFromDatabase(db_handle_t *hdb, uint32_t objectId, db_statement_t **preparedStatements)
{
   // Stops at the first failing part, so readRow runs only after both earlier parts have loaded.
   return loadCommonPart(hdb, objectId, preparedStatements) && DataCollectionTarget::loadFromDatabase(hdb, objectId, preparedStatements) &&
          loadCachedRow(hdb, preparedStatements, LOAD_SLOT_CLOUD_DOMAIN,
                        L"SELECT connector_name,credentials,discovery_filter,removal_policy,grace_period,last_discovery_status,"
                        L"last_discovery_time,last_discovery_msg FROM cloud_domains WHERE id=?",
                        [this](db_result_t *result) { readRow(result); });
}
