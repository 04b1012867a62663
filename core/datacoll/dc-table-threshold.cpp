// Table thresholds: their conditions on one row, and how a row's match or
// miss moves the state of its instance.
#include "ovcore-datacoll-table-threshold.h"

#include "ovcore-datacoll-item.h"
#include "ovcore-datacoll-threshold.h"
#include "ovcore-kernel-ids.h"

#include <ovtable.h>

#include <algorithm>
#include <cwchar>

// Evaluates a table threshold against one row at a time and keeps, per instance name, how far that
// instance is towards activation or deactivation. A threshold matches when any of its groups does,
// and a group matches when all its conditions do. DCTableThreshold::check turns that answer into a
// state change in m_instances, which removeMissingInstances prunes, isActive reads and copyState
// replaces. Nothing here takes a lock, so callers must serialise calls that touch the instances.
// The remaining functions compare two configurations or render one as text.
DCTableCondition::DCTableCondition(const wchar_t *column, int operation, const wchar_t *value)
    : m_column(column), m_operation(operation), m_value(value, Timestamp::fromMilliseconds(0), false)
{
}

// Both operands must have the same type T, so the threshold value is fetched in the cell's type
// before the call. An operation not listed counts as no match.
template <typename T> static bool Compare(int operation, T cell, T value)
{
   switch (operation)
   {
      case OP_LE:
         return cell < value;
      case OP_LE_EQ:
         return cell <= value;
      case OP_EQ:
         return cell == value;
      case OP_GT_EQ:
         return cell >= value;
      case OP_GT:
         return cell > value;
      case OP_NE:
         return cell != value;
      default:
         return false;
   }
}

bool DCTableCondition::compareNumbers(const Table &table, int row, int column) const
{
   // The type comes from the table's column, not from the threshold: the same value text is read
   // as an integer for an INT32 column and as a double for a FLOAT one.
   switch (table.getColumnDataType(column))
   {
      case DCI_DATA_TYPE_INT32:
         return Compare(m_operation, table.getAsInt(row, column), m_value.getInt32());
      case DCI_DATA_TYPE_UINT32:
      case DCI_DATA_TYPE_COUNTER32:
         return Compare(m_operation, table.getAsUInt(row, column), m_value.getUInt32());
      case DCI_DATA_TYPE_INT64:
         return Compare(m_operation, table.getAsInt64(row, column), m_value.getInt64());
      case DCI_DATA_TYPE_UINT64:
      case DCI_DATA_TYPE_COUNTER64:
         return Compare(m_operation, table.getAsUInt64(row, column), m_value.getUInt64());
      case DCI_DATA_TYPE_FLOAT:
         return Compare(m_operation, table.getAsDouble(row, column), m_value.getDouble());
      case DCI_DATA_TYPE_STRING:
      {
         // Strings are compared exactly, with case. They have no order here, so <, <=, >= and >
         // never match on a string column.
         int same = wcscmp(table.getAsString(row, column, L""), m_value.getString()) == 0;
         return (m_operation == OP_EQ) ? same : ((m_operation == OP_NE) ? !same : false);
      }
      default:
         return false;
   }
}

bool DCTableCondition::check(const Table &table, int row) const
{
   int column = table.getColumnIndex(m_column);
   // A condition on a column the table lacks fails whatever its operation, so even != and NOT LIKE
   // do not match then.
   if (column == -1)
      return false;
   // Pattern operations work on the cell's text whatever the column type, so they must be split
   // off before the numeric comparison.
   if (m_operation >= OP_LIKE)
      return ComparePattern(table.getAsString(row, column, L""), m_value.getString(), m_operation);
   return compareNumbers(table, row, column);
}

bool DCTableConditionGroup::check(const Table &table, int row) const
{
   // all_of is true for an empty range: a group without conditions matches every row.
   return std::all_of(m_conditions.begin(), m_conditions.end(), [&](const DCTableCondition &c) { return c.check(table, row); });
}

DCTableThreshold::DCTableThreshold() : m_id(CreateUniqueId(IDG_THRESHOLD)) {}

DCTableThreshold::DCTableThreshold(const DCTableThreshold &source, bool shareState)
    : DCTableThreshold(source, shareState, CreateUniqueId(IDG_THRESHOLD))
{
}

// Takes the id from the caller, so a copy can be made with a placeholder such as 0 and given its
// real id later through createId. Without shareState the copy starts with no instances, so nothing
// is pending or active in it.
DCTableThreshold::DCTableThreshold(const DCTableThreshold &source, bool shareState, uint32_t id)
    : m_id(id), m_groups(source.m_groups), m_activationEvent(source.m_activationEvent),
      m_deactivationEvent(source.m_deactivationEvent), m_sampleCount(source.m_sampleCount),
      m_deactivationSampleCount(source.m_deactivationSampleCount)
{
   if (shareState)
   {
      m_instances = source.m_instances;
      m_instancesBeforeMaintenance = source.m_instancesBeforeMaintenance;
   }
}

void DCTableThreshold::createId()
{
   m_id = CreateUniqueId(IDG_THRESHOLD);
}

void DCTableThreshold::setEvents(uint32_t activationEvent, uint32_t deactivationEvent)
{
   m_activationEvent = activationEvent;
   m_deactivationEvent = deactivationEvent;
}

void DCTableThreshold::setSampleCounts(int32_t sampleCount, int32_t deactivationSampleCount)
{
   m_sampleCount = sampleCount;
   // At least one miss is needed to deactivate, so 0 or a negative count becomes 1. The activation
   // count is stored as given.
   m_deactivationSampleCount = (deactivationSampleCount > 0) ? deactivationSampleCount : 1;
}

// Counts consecutive results for one instance. ACTIVATED and DEACTIVATED are each returned only on
// the change itself; in between, the ALREADY_ results repeat the current state.
TableThresholdCheckResult DCTableThreshold::check(const Table &table, int row, const wchar_t *instance)
{
   // A threshold without groups never matches, since any_of is false for an empty range.
   bool match = std::any_of(m_groups.begin(), m_groups.end(), [&](const DCTableConditionGroup &g) { return g.check(table, row); });
   auto it = m_instances.find(instance);
   if (match)
   {
      if (it == m_instances.end())
      {
         // The first match is not added to matchCount: the count a new instance starts with stands
         // for it.
         it = m_instances.emplace(instance, DCTableThresholdInstance()).first;
         it->second.name = instance;
      }
      else
      {
         it->second.matchCount++;
         // A match breaks a run of misses, so deactivation has to count from zero again.
         it->second.clearMatchCount = 0;
      }
      // Updated on each match, also while active, so it holds the latest matching row; a miss
      // leaves it alone.
      it->second.row = row;
      if (it->second.active)
         return TableThresholdCheckResult::ALREADY_ACTIVE;
      if (it->second.matchCount < m_sampleCount)
         return TableThresholdCheckResult::ALREADY_INACTIVE;
      it->second.active = true;
      return TableThresholdCheckResult::ACTIVATED;
   }
   if (it == m_instances.end())
      return TableThresholdCheckResult::ALREADY_INACTIVE;
   // The miss is counted only for an active instance. With m_deactivationSampleCount 3 and a
   // counter at 0, misses one and two give 1 and 2 and stay ALREADY_ACTIVE; the third reaches 3
   // and falls through to the removal.
   if (it->second.active && (++it->second.clearMatchCount < m_deactivationSampleCount))
      return TableThresholdCheckResult::ALREADY_ACTIVE;
   // Must be read before the erase, which invalidates the iterator. An instance still pending is
   // dropped on its first miss, so its matches must be consecutive to activate it.
   bool wasActive = it->second.active;
   m_instances.erase(it);
   return wasActive ? TableThresholdCheckResult::DEACTIVATED : TableThresholdCheckResult::ALREADY_INACTIVE;
}

// Drops the instances whose names are not in the list and returns their names, pending ones
// included. An empty list therefore clears them all.
std::vector<String> DCTableThreshold::removeMissingInstances(const std::vector<String> &present)
{
   std::vector<String> removed;
   for (auto it = m_instances.begin(); it != m_instances.end();)
   {
      if (std::find(present.begin(), present.end(), it->first) == present.end())
      {
         removed.push_back(it->first);
         // erase returns the next valid iterator, so only the other branch advances it.
         it = m_instances.erase(it);
      }
      else
      {
         ++it;
      }
   }
   return removed;
}

bool DCTableThreshold::isActive() const
{
   // Instances still gathering matches do not count.
   return std::any_of(m_instances.begin(), m_instances.end(), [](const auto &entry) { return entry.second.active; });
}

void DCTableThreshold::copyState(const DCTableThreshold &other)
{
   // Replaces the current instances rather than merging them; m_instancesBeforeMaintenance is left
   // as it is.
   m_instances = other.m_instances;
}

static bool SameConditions(const DCTableConditionGroup &a, const DCTableConditionGroup &b)
{
   const std::vector<DCTableCondition> &x = a.getConditions();
   const std::vector<DCTableCondition> &y = b.getConditions();
   if (x.size() != y.size())
      return false;
   for (size_t i = 0; i < x.size(); i++)
   {
      // Conditions are compared by position. Column names ignore case but values are compared as
      // text, so "1" and "1.0" differ.
      if (wcscasecmp(x[i].getColumn(), y[i].getColumn()) || (x[i].getOperation() != y[i].getOperation()) ||
          wcscmp(x[i].getValue(), y[i].getValue()))
         return false;
   }
   return true;
}

// Compares configuration only: ids and instance states are ignored. Groups are compared in order,
// so the same groups rearranged count as different.
bool DCTableThreshold::equals(const DCTableThreshold &other) const
{
   if ((m_activationEvent != other.m_activationEvent) || (m_deactivationEvent != other.m_deactivationEvent) ||
       (m_sampleCount != other.m_sampleCount) || (m_deactivationSampleCount != other.m_deactivationSampleCount) ||
       (m_groups.size() != other.m_groups.size()))
      return false;
   for (size_t i = 0; i < m_groups.size(); i++)
   {
      if (!SameConditions(m_groups[i], other.m_groups[i]))
         return false;
   }
   return true;
}

static const wchar_t *OperationText(int operation)
{
   // Indexed by the operation code, so the order of the texts must follow the codes.
   static const wchar_t *const texts[] = {L"<", L"<=", L"==", L">=", L">", L"!=", L"LIKE", L"NOT LIKE"};
   return ((operation >= 0) && (operation < 8)) ? texts[operation] : L"?";
}

String DCTableThreshold::getConditionAsText() const
{
   StringBuffer text;
   for (size_t g = 0; g < m_groups.size(); g++)
   {
      if (g > 0)
         text.append(L" OR ");
      // Parentheses appear only with several groups: one group gives "a > 5 AND b == 1", two give
      // "(a > 5 AND b == 1) OR (c < 2)".
      if (m_groups.size() > 1)
         text.append(L'(');
      const std::vector<DCTableCondition> &conditions = m_groups[g].getConditions();
      for (size_t c = 0; c < conditions.size(); c++)
      {
         if (c > 0)
            text.append(L" AND ");
         text.append(conditions[c].getColumn());
         text.append(L' ');
         text.append(OperationText(conditions[c].getOperation()));
         text.append(L' ');
         text.append(conditions[c].getValue());
      }
      if (m_groups.size() > 1)
         text.append(L')');
   }
   return String(text);
}
