// A table item: its columns, a failed collection, its last value, and column names made unique
// by numbering the repeats.
#include "ovcore-datacoll-table.h"

#include <ovtable.h>

#include <ovlog.h>

#include <cwchar>
#include <string>
#include <unordered_map>
#include <unordered_set>

// Holds a table item's column definitions, thresholds and last value, and shapes collected tables
// to those definitions. WithUniqueNames makes a list of definitions free of repeated names, and
// updateResultColumns then reorders, completes and retypes a result in place to follow the item's
// own list. The columns, the last value and the error state are read and written under m_mutex,
// and getters hand out a copy or a shared pointer so that callers need not hold it.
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

// Copies the source's configuration; the last value and the threshold states come along only with
// shareData.
DCTable::DCTable(const DCTable *src, bool shareData) : DCObject(src, shareData)
{
   {
      // Held over all three members, so that the copy gets columns, thresholds and value from one
      // moment.
      LockGuardT<LightRecursiveMutex> lock(src->m_mutex);
      m_columns = src->m_columns;
      for (const std::unique_ptr<DCTableThreshold> &threshold : src->m_thresholds)
         m_thresholds.push_back(std::make_unique<DCTableThreshold>(*threshold, shareData, 0));
      // The table is duplicated, not shared, so a later change to one item's table does not show
      // in the other.
      if (shareData && (src->m_lastValue != nullptr))
         m_lastValue = std::make_shared<Table>(*src->m_lastValue);
   }
   // With the source's lock released: see the threshold's copy.
   for (const std::unique_ptr<DCTableThreshold> &threshold : m_thresholds)
      threshold->createId();
}

DCObject *DCTable::clone() const
{
   // A clone starts without a last value and with no threshold instance pending or active.
   return new DCTable(this, false);
}

// Only counts the failure and keeps its code; the timestamp is ignored and the last value stays
// available.
void DCTable::processNewError(DataCollectionError error, Timestamp)
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   m_errorCount++;
   m_lastCollectionError = static_cast<uint8_t>(error);
}

std::shared_ptr<Table> DCTable::getLastValue(Timestamp *timestamp) const
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   // Read under the same lock as the value, so the two belong together. The caller gets the item's
   // own table, not a copy, or null when there is none yet.
   if (timestamp != nullptr)
      *timestamp = Timestamp::fromMilliseconds(m_lastValueTimestamp);
   return m_lastValue;
}

// The type in the last collected table wins over the configured one, and a name found in neither
// is a string. A column defined as INT32 but last collected as FLOAT is reported as FLOAT.
int DCTable::getColumnDataType(const wchar_t *name) const
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   int dataType = DCI_DATA_TYPE_STRING;
   for (const DCTableColumn &column : m_columns)
   {
      if (!wcscasecmp(column.getName(), name))
      {
         dataType = column.getDataType();
         break;
      }
   }
   if (m_lastValue != nullptr)
   {
      int index = m_lastValue->getColumnIndex(name);
      if (index != -1)
         dataType = m_lastValue->getColumnDataType(index);
   }
   return dataType;
}

void DCTable::addColumn(const DCTableColumn &column)
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   // Appended without a check for a repeated name.
   m_columns.push_back(column);
}

std::vector<DCTableColumn> DCTable::getColumns() const
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   return m_columns;
}

// Names compare without case, as wcscasecmp does.
static std::wstring NameKey(const wchar_t *name)
{
   return String(name).toLowercase().cstr();
}

// Names are only ever added, so the lowest free number of a name never goes
// down: each name's search goes on from where its last one stopped, and a
// run of equal names costs no more than its length.
std::vector<DCTableColumn> DCTable::WithUniqueNames(std::vector<DCTableColumn> columns, bool log)
{
   std::unordered_set<std::wstring> taken;
   std::unordered_map<std::wstring, int> nextSuffix;
   for (DCTableColumn &column : columns)
   {
      std::wstring key = NameKey(column.getName());
      // The first column with a name keeps it; only later ones are renamed.
      if (taken.insert(key).second)
         continue;
      // Numbering starts at 2. The reference lets each suffix++ below move the stored counter, so
      // the next repeat resumes there.
      int &suffix = nextSuffix.try_emplace(key, 2).first->second;
      String name = String::format(L"%ls_%d", column.getName(), suffix++);
      // A generated name may itself be taken. For a, A, a_2, a the result is a, A_2, a_2_2, a_3: A
      // takes the key a_2 first, so the column defined as a_2 is renamed too.
      while (!taken.insert(NameKey(name)).second)
         name = String::format(L"%ls_%d", column.getName(), suffix++);
      if (log)
         ovlog_debug_tag(L"obj.dc", 5, L"DCTable::updateFromMessage(): duplicate column name \"%ls\" renamed to \"%ls\"", column.getName(),
                         name.cstr());
      // Done after the log call, which still needs the old name.
      column.rename(name);
   }
   return columns;
}

void DCTable::updateResultColumns(const std::shared_ptr<Table> &value) const
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   // The next place to fill. A leading INSTANCE column of an SNMP result is kept in front by
   // starting at 1.
   int position = ((m_flags & SNMP_INSTANCE_COLUMN) && (m_origin == DCI_ORIGIN_SNMP) && (value->getNumColumns() > 0) &&
                   !wcscmp(value->getColumnName(0), L"INSTANCE"))
                     ? 1
                     : 0;
   // Places before position are settled. With definitions A, B and a result C, A, B, the first
   // swap gives A, C, B and the second A, B, C, so columns without a definition end up behind.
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
      // Inserted, swapped or already in place, the column is now at position, and its definition
      // overrides what the result came with.
      TableColumnDefinition *definition = value->getColumnDefinition(position);
      definition->setDataType(column.getDataType());
      definition->setInstanceColumn(column.isInstanceColumn());
      definition->setDisplayName(column.getDisplayName());
      position++;
   }
}
