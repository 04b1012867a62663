// SNMP reads of a node: the transport to its agent, directly or through
// its SNMP proxy, and the single objects and tables read for data
// collection.
#include "ovcore-datacoll-table.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-lookup.h"

#include <ovsnmp-request.h>
#include <ovstrlist.h>
#include <ovstrmap.h>
#include <ovtable.h>
#include <ovunicode.h>

#include <string>

static std::string Utf8(const wchar_t *text)
{
   char *converted = UTF8StringFromWideString(text);
   std::string result(converted);
   MemFree(converted);
   return result;
}

// Nodes know only their main agent so far: a read naming another gets no
// transport.
static std::unique_ptr<SNMP_Transport> MainAgentReadTransport(Node *node, uint16_t port, SNMP_Version version, const wchar_t *context,
                                                     const wchar_t *agentName)
{
   if ((agentName != nullptr) && (*agentName != 0))
      return nullptr;
   if ((context == nullptr) || (*context == 0))
      return node->createSnmpTransport(port, version);
   return node->createSnmpTransport(port, version, Utf8(context).c_str());
}

// An object the agent does not have, or an OID that names none, will not
// appear by asking again; anything else is a failure to talk to the agent.
static DataCollectionError CollectionErrorFromSnmp(uint32_t snmpError)
{
   switch (snmpError)
   {
      case SNMP_ERR_SUCCESS:
         return DCE_SUCCESS;
      case SNMP_ERR_NO_OBJECT:
      case SNMP_ERR_BAD_OID:
         return DCE_NOT_SUPPORTED;
      default:
         return DCE_COMM_ERROR;
   }
}

DataCollectionError Node::getMetricFromSNMP(uint16_t port, SNMP_Version version, const wchar_t *oid, wchar_t *buffer, size_t size,
                                            int rawValueType, const wchar_t *context, const wchar_t *agentName)
{
   std::unique_ptr<SNMP_Transport> transport = MainAgentReadTransport(this, port, version, context, agentName);
   if (transport == nullptr)
      return DCE_COMM_ERROR;
   uint32_t flags = (rawValueType != 0) ? SG_HSTRING_RESULT : SG_STRING_RESULT;
   return CollectionErrorFromSnmp(SnmpGetEx(transport.get(), oid, nullptr, 0, buffer, size * sizeof(wchar_t), flags));
}

static String CellText(const SNMP_Variable &value, const DCTableColumn &column)
{
   if (column.isConvertSnmpStringToHex() && value.isString())
   {
      StringBuffer hex;
      hex.appendAsHexString(value.getValue(), value.getValueLength());
      return hex;
   }
   return value.getValueAsString();
}

static void SetCell(Table *table, int row, int column, const SNMP_Variable *value, const DCTableColumn &definition)
{
   if ((value != nullptr) && !value->isException())
      table->setAt(row, column, CellText(*value, definition));
}

// "1" or "3.1" rather than the OID's own ".3.1", as instances are shown.
static String IndexText(const SNMP_ObjectId &index)
{
   String text = index.toString();
   return text.startsWith(L".") ? text.substring(1) : text;
}

static SNMP_ObjectId CellOid(const DCTableColumn &column, const SNMP_ObjectId &index)
{
   SNMP_ObjectId oid = column.getSnmpOid();
   oid.extend(index.value(), index.length());
   return oid;
}

// A v1 agent refuses a whole request for one object it lacks: then each
// cell is asked on its own, and the cells it lacks stay empty.
static uint32_t ReadRowCellByCell(SNMP_Transport *transport, const SNMP_ObjectId &index, const std::vector<DCTableColumn> &columns,
                                  Table *table, int row, int firstColumn)
{
   for (size_t i = 0; i < columns.size(); i++)
   {
      if (!columns[i].getSnmpOid().isValid())
         continue;
      SNMP_Variable *value;
      uint32_t rc = SnmpGetVariable(transport, CellOid(columns[i], index), &value);
      if (rc == SNMP_ERR_SUCCESS)
      {
         SetCell(table, row, firstColumn + static_cast<int>(i), value, columns[i]);
         delete value;
      }
      else if (rc != SNMP_ERR_NO_OBJECT)
      {
         return rc;
      }
   }
   return SNMP_ERR_SUCCESS;
}

// One request for the row's cells of every column that has an OID.
static uint32_t ReadRow(SNMP_Transport *transport, const SNMP_ObjectId &index, const std::vector<DCTableColumn> &columns, Table *table,
                        int row, int firstColumn)
{
   SNMP_PDU request(SNMP_GET_REQUEST, SnmpNewRequestId(), transport->getSnmpVersion());
   std::vector<size_t> requested;
   for (size_t i = 0; i < columns.size(); i++)
   {
      if (!columns[i].getSnmpOid().isValid())
         continue;
      request.bindVariable(new SNMP_Variable(CellOid(columns[i], index)));
      requested.push_back(i);
   }
   if (requested.empty())
      return SNMP_ERR_SUCCESS;
   SNMP_PDU *response;
   uint32_t rc = transport->doRequest(&request, &response);
   if (rc != SNMP_ERR_SUCCESS)
      return rc;
   std::unique_ptr<SNMP_PDU> answer(response);
   if (answer->getErrorCode() == SNMP_PDU_ERR_NO_SUCH_NAME)
      return ReadRowCellByCell(transport, index, columns, table, row, firstColumn);
   if (answer->getErrorCode() != SNMP_PDU_ERR_SUCCESS)
      return SNMP_ERR_AGENT;
   for (size_t v = 0; v < requested.size(); v++)
      SetCell(table, row, firstColumn + static_cast<int>(requested[v]), answer->getVariable(v), columns[requested[v]]);
   return SNMP_ERR_SUCCESS;
}

DataCollectionError Node::getTableFromSNMP(uint16_t port, SNMP_Version version, const wchar_t *oid, const std::vector<DCTableColumn> &columns,
                                           std::shared_ptr<Table> *table, const wchar_t *context, bool withInstanceColumn,
                                           const wchar_t *agentName)
{
   SNMP_ObjectId base = SNMP_ObjectId::parse(oid);
   if (!base.isValid())
      return DCE_NOT_SUPPORTED;
   std::unique_ptr<SNMP_Transport> transport = MainAgentReadTransport(this, port, version, context, agentName);
   if (transport == nullptr)
      return DCE_COMM_ERROR;

   std::vector<SNMP_ObjectId> indexes;
   uint32_t rc = SnmpWalk(transport.get(), base.value(), base.length(),
                          [&](SNMP_Variable *v)
                          {
                             const SNMP_ObjectId &name = v->getName();
                             indexes.emplace_back(name.value() + base.length(), name.length() - base.length());
                             return SNMP_ERR_SUCCESS;
                          });
   if (rc != SNMP_ERR_SUCCESS)
      return CollectionErrorFromSnmp(rc);

   auto result = std::make_shared<Table>();
   if (withInstanceColumn)
      result->addColumn(L"INSTANCE", Table::STRING_DATA_TYPE, L"Instance", true);
   int firstColumn = result->getNumColumns();
   for (const DCTableColumn &column : columns)
      result->addColumn(column.getName(), column.getDataType(), column.getDisplayName(), column.isInstanceColumn());
   for (const SNMP_ObjectId &index : indexes)
   {
      int row = result->addRow();
      if (withInstanceColumn)
         result->setAt(row, 0, IndexText(index));
      rc = ReadRow(transport.get(), index, columns, result.get(), row, firstColumn);
      if (rc != SNMP_ERR_SUCCESS)
         return CollectionErrorFromSnmp(rc);
   }
   *table = result;
   return DCE_SUCCESS;
}

DataCollectionError Node::getListFromSNMP(uint16_t port, SNMP_Version version, const wchar_t *oid, StringList **list, const wchar_t *context,
                                          const wchar_t *agentName)
{
   *list = nullptr;
   std::unique_ptr<SNMP_Transport> transport = MainAgentReadTransport(this, port, version, context, agentName);
   if (transport == nullptr)
      return DCE_COMM_ERROR;
   auto values = std::make_unique<StringList>();
   uint32_t rc = SnmpWalk(transport.get(), oid,
                          [&values](SNMP_Variable *v)
                          {
                             values->add(v->getValueAsPrintableString(nullptr, false).left(255));
                             return SNMP_ERR_SUCCESS;
                          });
   if (rc != SNMP_ERR_SUCCESS)
      return CollectionErrorFromSnmp(rc);
   *list = values.release();
   return DCE_SUCCESS;
}

DataCollectionError Node::getOIDSuffixListFromSNMP(uint16_t port, SNMP_Version version, const wchar_t *oid, StringMap **values,
                                                   const wchar_t *context, const wchar_t *agentName)
{
   *values = nullptr;
   SNMP_ObjectId root = SNMP_ObjectId::parse(oid);
   if (!root.isValid())
      return DCE_NOT_SUPPORTED;
   std::unique_ptr<SNMP_Transport> transport = MainAgentReadTransport(this, port, version, context, agentName);
   if (transport == nullptr)
      return DCE_COMM_ERROR;
   auto suffixes = std::make_unique<StringMap>();
   uint32_t rc = SnmpWalk(transport.get(), root.value(), root.length(),
                          [&](SNMP_Variable *v)
                          {
                             const SNMP_ObjectId &name = v->getName();
                             if (name.length() <= root.length())
                                return SNMP_ERR_SUCCESS;
                             String key = IndexText(SNMP_ObjectId(name.value() + root.length(), name.length() - root.length()));
                             String value = v->getValueAsPrintableString(nullptr, false).left(1023);
                             suffixes->set(key, value.isEmpty() ? key : value);
                             return SNMP_ERR_SUCCESS;
                          });
   if (rc != SNMP_ERR_SUCCESS)
      return CollectionErrorFromSnmp(rc);
   *values = suffixes.release();
   return DCE_SUCCESS;
}
