#include "ovcore-datacoll-table.h"

#include <ovtable.h>

static constexpr size_t COLUMN_NAME_LIMIT = 63;

DCTableColumn::DCTableColumn(const wchar_t *name, uint16_t flags, const wchar_t *snmpOid, const wchar_t *displayName)
    : m_name(String(name).substring(0, COLUMN_NAME_LIMIT)), m_flags(flags),
      m_snmpOid(((snmpOid != nullptr) && (*snmpOid != 0)) ? SNMP_ObjectId::parse(snmpOid) : SNMP_ObjectId()), m_displayName(displayName)
{
}

DCTable::DCTable(uint32_t id, const wchar_t *name, int origin, int scheduleType, const wchar_t *pollingInterval, int retentionType,
                 const wchar_t *retentionTime, const std::shared_ptr<DataCollectionOwner> &owner, const wchar_t *description,
                 const wchar_t *systemTag)
    : DCObject(id, name, origin, scheduleType, pollingInterval, retentionType, retentionTime, owner, description, systemTag)
{
}

DCTable::DCTable(const DCTable *src, bool shareData) : DCObject(src, shareData)
{
   LockGuardT<Mutex> lock(src->m_mutex);
   m_columns = src->m_columns;
}

DCObject *DCTable::clone() const
{
   return new DCTable(this, false);
}

void DCTable::addColumn(const DCTableColumn &column)
{
   LockGuardT<Mutex> lock(m_mutex);
   m_columns.push_back(column);
}

std::vector<DCTableColumn> DCTable::getColumns() const
{
   LockGuardT<Mutex> lock(m_mutex);
   return m_columns;
}

void DCTable::updateResultColumns(const std::shared_ptr<Table> &value) const
{
   LockGuardT<Mutex> lock(m_mutex);
   int position = ((m_flags & SNMP_INSTANCE_COLUMN) && (m_origin == DCI_ORIGIN_SNMP) && (value->getNumColumns() > 0) &&
                   !wcscmp(value->getColumnName(0), L"INSTANCE"))
                     ? 1
                     : 0;
   for (const DCTableColumn &column : m_columns)
   {
      int index = value->getColumnIndex(column.getName());
      // A second definition of a name already placed would move it again.
      if ((index != -1) && (index < position))
         continue;
      if (index == -1)
         value->insertColumn(position, column.getName(), column.getDataType(), column.getDisplayName(), column.isInstanceColumn());
      else if (index != position)
         value->swapColumns(index, position);
      TableColumnDefinition *definition = value->getColumnDefinition(position);
      definition->setDataType(column.getDataType());
      definition->setInstanceColumn(column.isInstanceColumn());
      definition->setDisplayName(column.getDisplayName());
      position++;
   }
}
