// SNMP tables of a node for data collection: the rows found under the
// table's base OID, each read with one GET of its columns.
#include "node-snmp-reads.h"

#include "ovcore-comm-snmp.h"
#include "ovcore-datacoll-table.h"
#include "ovcore-nodes-node.h"
#include "node-access-internal.h"

#include <ovlog.h>
#include <ovsnmp-pdu.h>
#include <ovsnmp-request.h>
#include <ovtable.h>

#include <vector>

#define SNMP_TABLE_DEBUG_TAG L"snmp.table"

static void SetTableCell(Table *table, int row, int column, const SNMP_Variable &value, const DCTableColumn &definition)
{
   if ((value.getType() == ASN_NO_SUCH_OBJECT) || (value.getType() == ASN_NO_SUCH_INSTANCE))
      return;
   if (definition.isConvertSnmpStringToHex())
   {
      StringBuffer hex;
      hex.appendAsHexString(value.getValue(), value.getValueLength());
      table->setAt(row, column, hex);
      return;
   }
   wchar_t text[1024];
   FormatSNMPValue(&value, text, 1024);
   table->setAt(row, column, text);
}

static SNMP_ObjectId CellOid(const DCTableColumn &column, const SNMP_ObjectId &suffix)
{
   SNMP_ObjectId oid = column.getSnmpOid();
   oid.extend(suffix.value(), suffix.length());
   return oid;
}

// A table row read from the agent: its index suffix and the columns that
// have an OID, the table's column of each.
struct SnmpTableRowRead
{
   SNMP_Transport *transport;
   const SNMP_ObjectId &suffix;
   const std::vector<const DCTableColumn *> &columns;
   int firstColumn;
   Table *table;

   int addRow() const
   {
      int row = table->addRow();
      wchar_t instance[SNMP_MAX_OID_LENGTH * 11];
      SnmpConvertOIDToText(suffix.length(), suffix.value(), instance, SNMP_MAX_OID_LENGTH * 11);
      if (firstColumn > 0)
         table->setAt(row, 0, instance);
      return row;
   }
};

// The agent could not fit the row in one answer: each cell by its own GET;
// a cell the agent refuses stays empty.
static uint32_t ReadRowCellByCell(const SnmpTableRowRead &read)
{
   int row = read.addRow();
   for (size_t i = 0; i < read.columns.size(); i++)
   {
      SNMP_PDU request(SNMP_GET_REQUEST, SnmpNewRequestId(), read.transport->getSnmpVersion());
      request.bindVariable(new SNMP_Variable(CellOid(*read.columns[i], read.suffix)));
      SNMP_PDU *response;
      uint32_t rc = read.transport->doRequest(&request, &response);
      if (rc != SNMP_ERR_SUCCESS)
         return rc;
      std::unique_ptr<SNMP_PDU> answer(response);
      if ((answer->getErrorCode() == SNMP_PDU_ERR_SUCCESS) && (answer->getNumVariables() > 0))
         SetTableCell(read.table, row, read.firstColumn + static_cast<int>(i), *answer->getVariable(0), *read.columns[i]);
   }
   return SNMP_ERR_SUCCESS;
}

// One GET for the row's cells; a row the agent answers in part or with an
// error is left out.
static uint32_t ReadRow(const SnmpTableRowRead &read)
{
   SNMP_PDU request(SNMP_GET_REQUEST, SnmpNewRequestId(), read.transport->getSnmpVersion());
   for (const DCTableColumn *column : read.columns)
      request.bindVariable(new SNMP_Variable(CellOid(*column, read.suffix)));
   SNMP_PDU *response;
   uint32_t rc = read.transport->doRequest(&request, &response);
   if (rc != SNMP_ERR_SUCCESS)
      return rc;
   std::unique_ptr<SNMP_PDU> answer(response);
   if (answer->getErrorCode() == SNMP_PDU_ERR_TOO_BIG)
   {
      ovlog_debug_tag(SNMP_TABLE_DEBUG_TAG, 5, L"SNMP tooBig response for table row, retrying with individual GET requests");
      return ReadRowCellByCell(read);
   }
   if ((answer->getErrorCode() != SNMP_PDU_ERR_SUCCESS) || (answer->getNumVariables() < read.columns.size()))
      return SNMP_ERR_SUCCESS;
   int row = read.addRow();
   for (size_t i = 0; i < read.columns.size(); i++)
      SetTableCell(read.table, row, read.firstColumn + static_cast<int>(i), *answer->getVariable(i), *read.columns[i]);
   return SNMP_ERR_SUCCESS;
}

// The SNMP table under the base OID, whose objects give the rows' indexes
// (the OID past the base): one column per definition that has an OID,
// each row read with one GET (one per cell when the agent answers
// tooBig; a row answered in part is left out). Cells are empty where the
// agent has no object, hexadecimal when the column asks for it.
// withInstanceColumn puts an "INSTANCE" column holding the index first.
// Set only on success.
DataCollectionError Node::getTableFromSNMP(uint16_t port, SNMP_Version version, const wchar_t *oid, const std::vector<DCTableColumn> &columns,
                                           std::shared_ptr<Table> *table, const wchar_t *context, bool withInstanceColumn,
                                           const wchar_t *agentName)
{
   table->reset();
   bool agentNotConfigured;
   std::unique_ptr<SNMP_Transport> transport =
       NodeAccessSteps::createSnmpReadTransport(*this, port, version, context, agentName, &agentNotConfigured);
   if (transport == nullptr)
      return agentNotConfigured ? DCE_NOT_SUPPORTED : DCE_COMM_ERROR;

   // The row OIDs come from a bulk read where the version has one: a
   // table's rows are found in a few requests instead of one a row.
   uint32_t rc = SNMP_ERR_SUCCESS;
   std::unique_ptr<SNMP_Snapshot> rows(SNMP_Snapshot::create(transport.get(), oid, 0, false, &rc));
   if (rows == nullptr)
      return DataCollectionErrorFromSnmp(rc);
   size_t rootLength = SNMP_ObjectId::parse(oid).length();

   auto result = std::make_shared<Table>();
   if (withInstanceColumn)
      result->addColumn(L"INSTANCE", Table::STRING_DATA_TYPE, L"Instance", true);
   std::vector<const DCTableColumn *> readColumns;
   for (const DCTableColumn &column : columns)
   {
      if (!column.getSnmpOid().isValid())
         continue;
      result->addColumn(column.getName(), column.getDataType(), column.getDisplayName(), column.isInstanceColumn());
      readColumns.push_back(&column);
   }
   int firstColumn = withInstanceColumn ? 1 : 0;
   for (size_t i = 0; i < rows->size(); i++)
   {
      const SNMP_ObjectId &rowOid = rows->getVariable(i)->getName();
      SNMP_ObjectId suffix(rowOid.value() + rootLength, rowOid.length() - rootLength);
      rc = ReadRow(SnmpTableRowRead{transport.get(), suffix, readColumns, firstColumn, result.get()});
      if (rc != SNMP_ERR_SUCCESS)
         return DataCollectionErrorFromSnmp(rc);
   }
   *table = result;
   return DCE_SUCCESS;
}
