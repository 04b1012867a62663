// A subnet's row in `subnets` and its member nodes in `nsmap`; a stored mask is cut to its
// family's range, and the members are linked after load.
#include "ovcore-classes-subnet.h"
#include "ovcore-objects-load-slots.h"

#include <ovdb.h>

#include <algorithm>

// Saves, loads and deletes a subnet's own row together with its list of member ids. Saving writes
// the class row and the members only when their change flags are set; loading reads the members as
// bare ids into m_storedMembers, and postLoad turns them into links. The steps are chained with
// &&, so the first failure ends the operation and becomes its result.
static const wchar_t *const s_subnetColumns[] = {L"ip_addr", L"ip_netmask", L"zone_guid", nullptr};

bool Subnet::saveToDatabase(db_handle_t *hdb)
{
   return NetObj::saveToDatabase(hdb) &&
          (!isModified(CHANGE_CLASS_DATA) || mergeClassRow(hdb, L"subnets", s_subnetColumns,
                                                           [this](db_statement_t *statement)
                                                           {
                                                              // The bind positions follow the order of
                                                              // s_subnetColumns, so a column added there needs its
                                                              // bind at the same place here.
                                                              DBBind(statement, 1, DB_SQLTYPE_VARCHAR, m_ipAddress);
                                                              DBBind(statement, 2, DB_SQLTYPE_INTEGER, m_ipAddress.getMaskBits());
                                                              DBBind(statement, 3, DB_SQLTYPE_INTEGER, m_zoneUIN);
                                                           })) &&
          (!isModified(CHANGE_RELATIONS) ||
           saveChildIds(hdb, L"nsmap", L"subnet_id", L"node_id"));
}

bool Subnet::deleteFromDatabase(db_handle_t *hdb)
{
   return NetObj::deleteFromDatabase(hdb) && ExecuteQueryOnObject(hdb, id, L"DELETE FROM subnets WHERE id=?") &&
          ExecuteQueryOnObject(hdb, id, L"DELETE FROM nsmap WHERE subnet_id=?");
}

// A stored mask outside the family's range is cut to it.
static void SetStoredMask(InetAddress *address, int32_t bits)
{
   int maximum = (address->getFamily() == AF_INET6) ? 128 : 32;
   // A stored 64 becomes 32 for an IPv4 address and stays 64 for an IPv6 one; -1 becomes 0.
   address->setMaskBits(std::clamp(bits, 0, maximum));
}

bool Subnet::loadFromDatabase(db_handle_t *hdb, uint32_t objectId, db_statement_t **preparedStatements)
{
   return loadCommonPart(hdb, objectId, preparedStatements) &&
          loadCachedRow(hdb, preparedStatements, LOAD_SLOT_SUBNET, L"SELECT ip_addr,ip_netmask,zone_guid FROM subnets WHERE id=?",
                        [this](db_result_t *result)
                        {
                           m_ipAddress = DBGetFieldInetAddr(result, 0, 0);
                           // The address has to be read first, since its family sets the limit for
                           // the mask.
                           SetStoredMask(&m_ipAddress, DBGetFieldInt32(result, 0, 1));
                           m_zoneUIN = DBGetFieldInt32(result, 0, 2);
                        }) &&
          (isDeleted() ||
           loadChildIds(hdb, preparedStatements, LOAD_SLOT_SUBNET_MEMBERS, L"SELECT node_id FROM nsmap WHERE subnet_id=?", &m_storedMembers));
}

void Subnet::postLoad()
{
   NetObj::postLoad();
   // Uses the ids that loadFromDatabase stored; for a deleted subnet that step was skipped, so it
   // gets no children back.
   linkChildren(&m_storedMembers);
}
