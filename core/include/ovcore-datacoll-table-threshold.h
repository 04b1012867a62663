// Thresholds of table items: a condition over the columns of one row,
// written as groups of conditions (a group holds when all its conditions
// hold, a row matches when any group holds). Each row is told apart by its
// instance string, and the threshold keeps a state per instance: it
// activates for an instance after sampleCount consecutive matching values
// and deactivates after deactivationSampleCount consecutive values that do
// not match. An instance exists only while it matches or is active.
//
// Thread-safety: none of its own; every operation runs under the owning
// table item's mutex. Ownership: the item's threshold list owns it; it
// owns its groups and its instances.
#pragma once

#include "ovcore-datacoll-value.h"

#include <ovstring.h>

#include <cstdint>
#include <cwchar>
#include <map>
#include <memory>
#include <vector>

class DCTable;
class OVCPMessage;
class Table;
struct db_handle_t;
typedef struct json_t json_t;
struct db_result_t;

#define SYS_TABLE_THRESHOLD_ACTIVATED 69
#define SYS_TABLE_THRESHOLD_DEACTIVATED 70

class DCTableCondition
{
 public:
   // operation: OP_LE to OP_INOTLIKE of the single-value thresholds.
   DCTableCondition(const wchar_t *column, int operation, const wchar_t *value);

   // False when the table has no such column.
   bool check(const Table &table, int row) const;

   const String &getColumn() const { return m_column; }
   int getOperation() const { return m_operation; }
   const wchar_t *getValue() const { return m_value.getString(); }

 private:
   bool compareNumbers(const Table &table, int row, int column) const;

   String m_column;
   int m_operation;
   ItemValue m_value;
};

class DCTableConditionGroup
{
 public:
   void addCondition(const DCTableCondition &condition) { m_conditions.push_back(condition); }
   // A group without conditions holds.
   bool check(const Table &table, int row) const;
   const std::vector<DCTableCondition> &getConditions() const { return m_conditions; }

 private:
   std::vector<DCTableCondition> m_conditions;
};

struct DCTableThresholdInstance
{
   String name;
   int32_t matchCount = 1;
   int32_t clearMatchCount = 0;
   bool active = false;
   // Where the instance was last seen matching.
   int32_t row = 0;
};

// Results of a row's check, the codes of ThresholdCheckResult 0 to 3.
enum class TableThresholdCheckResult
{
   ACTIVATED = 0,
   DEACTIVATED = 1,
   ALREADY_ACTIVE = 2,
   ALREADY_INACTIVE = 3
};

class DCTableThreshold
{
 public:
   // String converts to its pointer: the names must be compared as texts.
   struct NameOrder
   {
      bool operator()(const String &a, const String &b) const { return wcscmp(a.cstr(), b.cstr()) < 0; }
   };
   using InstanceMap = std::map<String, DCTableThresholdInstance, NameOrder>;

   // A new identifier, the table threshold events, sample counts 1, no groups.
   DCTableThreshold();
   // A new identifier; the instances come along only with shareState.
   DCTableThreshold(const DCTableThreshold &source, bool shareState);
   // With the identifier given; 0 leaves it to createId, which a copy made
   // under an item's lock gets once it holds none (see the single-value
   // threshold's copy).
   DCTableThreshold(const DCTableThreshold &source, bool shareState, uint32_t id);
   // A row of id,activation_event,deactivation_event,sample_count,
   // deactivation_sample_count from dct_thresholds, with its conditions
   // and instances read on hdb.
   DCTableThreshold(db_handle_t *hdb, db_result_t *result, int row);
   // The element of a client's message at *fieldId, which is moved past
   // it; a new identifier, and the one the client sent in *requestedId. Its
   // groups and conditions take one each of *fieldsLeft, the fields of the
   // message not yet spent on elements, and none are read beyond it.
   DCTableThreshold(const OVCPMessage &msg, uint32_t *fieldId, uint32_t *requestedId, size_t *fieldsLeft);
   // From JSON, with a new identifier and no state.
   explicit DCTableThreshold(json_t *json);

   uint32_t getId() const { return m_id; }
   void setId(uint32_t id) { m_id = id; }
   void createId();
   uint32_t getActivationEvent() const { return m_activationEvent; }
   uint32_t getDeactivationEvent() const { return m_deactivationEvent; }
   int32_t getSampleCount() const { return m_sampleCount; }
   int32_t getDeactivationSampleCount() const { return m_deactivationSampleCount; }
   void setEvents(uint32_t activationEvent, uint32_t deactivationEvent);
   // A deactivation count below 1 is 1.
   void setSampleCounts(int32_t sampleCount, int32_t deactivationSampleCount);
   void addGroup(const DCTableConditionGroup &group) { m_groups.push_back(group); }
   const std::vector<DCTableConditionGroup> &getGroups() const { return m_groups; }

   // Evaluates one row and moves that instance's state on.
   TableThresholdCheckResult check(const Table &table, int row, const wchar_t *instance);
   // Drops every instance not in present; the names dropped.
   std::vector<String> removeMissingInstances(const std::vector<String> &present);
   bool isActive() const;
   const InstanceMap &getInstances() const { return m_instances; }
   const InstanceMap &getInstancesBeforeMaintenance() const { return m_instancesBeforeMaintenance; }

   // Both instance maps in one transaction on a pooled connection; a
   // failure is logged and the caller's events go out all the same.
   bool saveInstanceState() const;
   // The instance rows in the caller's transaction, current ones first.
   bool saveInstances(db_handle_t *hdb) const;
   // Its row, its conditions and its instances; failures of single rows
   // make the answer false but do not stop the others. False, writing
   // nothing, for a threshold without an identifier (0).
   bool saveToDatabase(db_handle_t *hdb, uint32_t tableId, int sequence) const;
   // The instance rows of this threshold among rows [first, end) of a
   // select of threshold_id,instance,match_count,is_active,tt_row_number,
   // clear_match_count,maint_copy; both maps are replaced.
   void loadInstances(db_result_t *result, int first, int end);

   void saveStateBeforeMaintenance();
   // The events of every instance whose activity differs from its state
   // when maintenance began; the snapshot is dropped afterwards.
   void generateEventsAfterMaintenance(const DCTable &table);
   // The other's current instances; the snapshot stays.
   void copyState(const DCTableThreshold &other);
   bool equals(const DCTableThreshold &other) const;
   String getConditionAsText() const;
   // The default severity of the activation event's template, 0 without one.
   int getSeverity() const;
   // Also the export record; a new object owned by the caller.
   json_t *toJson() const;
   // The element of the client's message from fieldId; the field after it.
   uint32_t fillMessage(OVCPMessage *msg, uint32_t fieldId) const;

 private:
   void loadConditions(db_handle_t *hdb);
   void loadInstancesFromDB(db_handle_t *hdb);

   uint32_t m_id;
   std::vector<DCTableConditionGroup> m_groups;
   uint32_t m_activationEvent = SYS_TABLE_THRESHOLD_ACTIVATED;
   uint32_t m_deactivationEvent = SYS_TABLE_THRESHOLD_DEACTIVATED;
   int32_t m_sampleCount = 1;
   int32_t m_deactivationSampleCount = 1;
   InstanceMap m_instances;
   InstanceMap m_instancesBeforeMaintenance;
};
