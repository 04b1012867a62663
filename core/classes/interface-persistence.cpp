#include "ovcore-classes-interface.h"
#include "ovcore-nodes-node.h"
#include "ovcore-object-load-slots.h"

#include <ovdb.h>

static const wchar_t *const s_interfaceColumns[] = {L"node_id", L"mac_addr", L"description", nullptr};

bool Interface::saveToDatabase(db_handle_t *hdb)
{
   return NetObj::saveToDatabase(hdb) && (!isModified(CHANGE_CLASS_DATA) ||
                                          (mergeClassRow(hdb, L"interfaces", s_interfaceColumns,
                                                         [this](db_statement_t *statement)
                                                         {
                                                            DBBind(statement, 1, DB_SQLTYPE_INTEGER, m_parentNodeId);
                                                            DBBind(statement, 2, DB_SQLTYPE_VARCHAR, m_macAddress);
                                                            DBBind(statement, 3, DB_SQLTYPE_VARCHAR, m_description.cstr(), DB_BIND_STATIC);
                                                         }) &&
                                           saveAddresses(hdb)));
}

bool Interface::saveAddresses(db_handle_t *hdb)
{
   if (!ExecuteQueryOnObject(hdb, id, L"DELETE FROM interface_address_list WHERE iface_id=?"))
      return false;
   InetAddressList addresses = getIpAddressList();
   return insertRows(hdb, L"INSERT INTO interface_address_list (iface_id,ip_addr,ip_netmask) VALUES (?,?,?)", addresses.size(),
                     [&addresses](db_statement_t *statement, int i)
                     {
                        DBBind(statement, 2, DB_SQLTYPE_VARCHAR, addresses.get(i));
                        DBBind(statement, 3, DB_SQLTYPE_INTEGER, addresses.get(i).getMaskBits());
                     });
}

bool Interface::deleteFromDatabase(db_handle_t *hdb)
{
   return NetObj::deleteFromDatabase(hdb) && ExecuteQueryOnObject(hdb, id, L"DELETE FROM interfaces WHERE id=?") &&
          ExecuteQueryOnObject(hdb, id, L"DELETE FROM interface_address_list WHERE iface_id=?");
}

bool Interface::loadFromDatabase(db_handle_t *hdb, uint32_t objectId, db_statement_t **preparedStatements)
{
   bool success = loadCommonPart(hdb, objectId, preparedStatements) &&
                  loadCachedRow(hdb, preparedStatements, LOAD_SLOT_INTERFACE, L"SELECT node_id,mac_addr,description FROM interfaces WHERE id=?",
                                [this](db_result_t *result)
                                {
                                   m_parentNodeId = DBGetFieldUInt32(result, 0, 0);
                                   m_macAddress = DBGetFieldMacAddr(result, 0, 1);
                                   m_description = DBGetFieldAsString(result, 0, 2);
                                }) &&
                  loadCachedRows(hdb, preparedStatements, LOAD_SLOT_INTERFACE_ADDRESSES,
                                 L"SELECT ip_addr,ip_netmask FROM interface_address_list WHERE iface_id=?",
                                 [this](db_result_t *result, int row)
                                 {
                                    InetAddress address = DBGetFieldInetAddr(result, row, 0);
                                    address.setMaskBits(DBGetFieldInt32(result, row, 1));
                                    m_ipAddressList.add(address);
                                 });
   std::shared_ptr<Node> node = getParentNode();
   if (node != nullptr)
      m_zoneUIN = node->getZoneUIN();
   return success;
}

void Interface::postLoad()
{
   NetObj::postLoad();
   std::shared_ptr<Node> node = getParentNode();
   if (node != nullptr && !isDeleted())
      linkObjects(node, self());
}
