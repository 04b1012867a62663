// A network service's row in `network_services`, every value bound as a
// parameter.
#include "ovcore-nodes-networkservice.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-load-slots.h"
#include "ovcore-objects-lookup.h"

#include <ovdb.h>
#include <ovlog.h>

#define DEBUG_TAG L"netsvc"

static const wchar_t *const s_networkServiceColumns[] = {L"node_id",        L"service_type",  L"ip_bind_addr",   L"ip_proto",
                                                         L"ip_port",        L"check_request", L"check_response", L"poller_node_id",
                                                         L"required_polls", nullptr};

bool NetworkService::saveToDatabase(db_handle_t *hdb)
{
   if (!NetObj::saveToDatabase(hdb))
      return false;
   if (!isModified(CHANGE_CLASS_DATA | CHANGE_PROPERTIES))
      return true;
   return mergeClassRow(hdb, L"network_services", s_networkServiceColumns,
                        [this](db_statement_t *statement)
                        {
                           DBBind(statement, 1, DB_SQLTYPE_INTEGER, m_hostNodeId);
                           DBBind(statement, 2, DB_SQLTYPE_INTEGER, m_serviceType);
                           DBBind(statement, 3, DB_SQLTYPE_VARCHAR, m_ipAddress);
                           DBBind(statement, 4, DB_SQLTYPE_INTEGER, static_cast<uint32_t>(m_protocol));
                           DBBind(statement, 5, DB_SQLTYPE_INTEGER, static_cast<uint32_t>(m_port));
                           DBBind(statement, 6, DB_SQLTYPE_TEXT, m_request.cstrOrNull(), DB_BIND_TRANSIENT);
                           DBBind(statement, 7, DB_SQLTYPE_TEXT, m_response.cstrOrNull(), DB_BIND_TRANSIENT);
                           DBBind(statement, 8, DB_SQLTYPE_INTEGER, m_pollerNode);
                           DBBind(statement, 9, DB_SQLTYPE_INTEGER, m_requiredPolls);
                        });
}

bool NetworkService::deleteFromDatabase(db_handle_t *hdb)
{
   return NetObj::deleteFromDatabase(hdb) && ExecuteQueryOnObject(hdb, id, L"DELETE FROM network_services WHERE id=?");
}

bool NetworkService::loadFromDatabase(db_handle_t *hdb, uint32_t objectId, db_statement_t **preparedStatements)
{
   if (!loadCommonPart(hdb, objectId, preparedStatements))
      return false;
   if (!loadCachedRow(hdb, preparedStatements, LOAD_SLOT_NETWORK_SERVICE,
                      L"SELECT node_id,service_type,ip_bind_addr,ip_proto,ip_port,check_request,check_response,poller_node_id,"
                      L"required_polls FROM network_services WHERE id=?",
                      [this](db_result_t *result)
                      {
                         m_hostNodeId = DBGetFieldUInt32(result, 0, 0);
                         m_serviceType = DBGetFieldInt32(result, 0, 1);
                         m_ipAddress = DBGetFieldInetAddr(result, 0, 2);
                         m_protocol = static_cast<uint16_t>(DBGetFieldUInt32(result, 0, 3));
                         m_port = static_cast<uint16_t>(DBGetFieldUInt32(result, 0, 4));
                         m_request = DBGetFieldAsSharedString(result, 0, 5);
                         m_response = DBGetFieldAsSharedString(result, 0, 6);
                         m_pollerNode = DBGetFieldUInt32(result, 0, 7);
                         m_requiredPolls = DBGetFieldUInt32(result, 0, 8);
                      }))
      return false;
   if (isDeleted())
      return true;
   auto host = std::static_pointer_cast<Node>(FindObjectById(m_hostNodeId, OBJECT_NODE));
   if (host == nullptr)
   {
      ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG, L"Inconsistent database: network service %ls [%u] linked to non-existent node [%u]", name, id,
                      m_hostNodeId);
      return false;
   }
   if ((m_pollerNode != 0) && (FindObjectById(m_pollerNode, OBJECT_NODE) == nullptr))
   {
      ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG, L"Inconsistent database: network service %ls [%u] use non-existent poller node [%u]", name,
                      id, m_pollerNode);
      return false;
   }
   m_hostNode = host;
   linkObjects(host, self());
   return true;
}
