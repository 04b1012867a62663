// Table items: a DCTable is a data collection item whose value is a whole
// table (rows under named, typed columns) instead of one value. Its column
// definitions say which columns a collected table must have, in which
// order, with which types and which of them identify a row; an SNMP table
// is read column by column from their OIDs.
//
// A new table value is transformed by the item's script, becomes the last
// value, is stored at once (table values do not go through the background
// writers) and is checked against the table thresholds, each of which
// keeps a state per row instance.
//
// Thread-safety: as DCObject; the columns and thresholds are guarded by the
// item's mutex, the columns handed out as copies. The last value is shared,
// never copied on read: readers keep their reference after a newer value
// replaced it, and nobody changes a table once it is the last value.
#pragma once

#include "ovcore-datacoll-object.h"
#include "ovcore-datacoll-table-threshold.h"

#include <ovsnmp-oid.h>

class ConfigEntry;
class Table;

// Column flags: the data type code in the low four bits, then these.
#define TCF_DATA_TYPE_MASK 0x000F
#define TCF_INSTANCE_COLUMN 0x0100
#define TCF_SNMP_HEX_STRING 0x0400

class DCTableColumn
{
 public:
   // A null or empty OID text leaves the OID unset; a null display name
   // shows the name. The name is cut to 63 characters.
   DCTableColumn(const wchar_t *name, uint16_t flags, const wchar_t *snmpOid = nullptr, const wchar_t *displayName = nullptr);
   // The element of a client's message at baseId.
   DCTableColumn(const OVCPMessage &msg, uint32_t baseId);

   // Flags from "flags", then "dataType", "aggregationFunction",
   // "instanceColumn" and "convertSnmpStringToHex" over them.
   static DCTableColumn fromJson(json_t *json);

   void fillMessage(OVCPMessage *msg, uint32_t baseId) const;
   // Also the export record; a new object for the caller.
   json_t *toJson() const;
   void rename(const wchar_t *name) { m_name = name; }

   const wchar_t *getName() const { return m_name; }
   uint16_t getFlags() const { return m_flags; }
   int getDataType() const { return m_flags & TCF_DATA_TYPE_MASK; }
   bool isInstanceColumn() const { return (m_flags & TCF_INSTANCE_COLUMN) != 0; }
   bool isConvertSnmpStringToHex() const { return (m_flags & TCF_SNMP_HEX_STRING) != 0; }
   // Empty when not set.
   const SNMP_ObjectId &getSnmpOid() const { return m_snmpOid; }
   // The name when there is no display name of its own.
   const wchar_t *getDisplayName() const { return m_displayName.isEmpty() ? m_name.cstr() : m_displayName.cstr(); }

 private:
   String m_name;
   uint16_t m_flags;
   SNMP_ObjectId m_snmpOid;
   String m_displayName;
};

class DCTable : public DCObject
{
 public:
   DCTable(uint32_t id, const wchar_t *name, int origin, int scheduleType, const wchar_t *pollingInterval, int retentionType,
           const wchar_t *retentionTime, const std::shared_ptr<DataCollectionOwner> &owner, const wchar_t *description = nullptr,
           const wchar_t *systemTag = nullptr);

   // An item of the owner's load from a row of its table items select,
   // with its columns, access list and custom schedules; statements is the
   // load pass's cache. Thresholds load afterwards.
   DCTable(db_handle_t *hdb, db_statement_t **statements, db_result_t *result, int row, const std::shared_ptr<DataCollectionOwner> &owner,
           bool useStartupDelay);

   // An item of an import: the common part, then the columns and the
   // thresholds (new identifiers, no state).
   DCTable(ConfigEntry *config, const std::shared_ptr<DataCollectionOwner> &owner, bool scriptsInV5Syntax, ImportContext *context);
   DCTable(json_t *json, const std::shared_ptr<DataCollectionOwner> &owner, ImportContext *context);

   DCObject *clone() const override;
   int getType() const override { return DCO_TYPE_TABLE; }
   // The common part, then both lists rebuilt from the definition.
   void updateFromImport(ConfigEntry *config, bool scriptsInV5Syntax, ImportContext *context) override;
   void updateFromImport(json_t *json, ImportContext *context) override;
   // The row, the columns (when the row was written) and the thresholds in
   // the caller's transaction; false when the row or the columns failed.
   bool saveToDatabase(db_handle_t *hdb) override;
   // The stored values go with the target's cleanup.
   void deleteFromDatabase() override;
   // The row, the columns and the thresholds with their conditions and
   // instances.
   bool deleteRows(db_handle_t *hdb) const override;
   bool loadThresholdsFromDB(db_handle_t *hdb, db_statement_t **preparedStatements) override;
   // The table part of an import, after the common one: both lists
   // cleared and built from the configuration entry's "columns" and
   // "thresholds" (XML import) or the JSON's arrays, every threshold with a
   // new identifier and no state.
   void importDefinition(const ConfigEntry &entry);
   void importDefinition(json_t *json);
   // The whole export record; a new object for the caller.
   json_t *createExportRecord() const override;
   // Unless the template override flag is set, the columns and the
   // thresholds from the first that differs on come from the source.
   void updateFromTemplate(DCObject *src) override;
   // The common fields, then the columns and the thresholds.
   void createMessage(OVCPMessage *msg) override;
   // The columns and thresholds the client sent replace the item's; see
   // replaceThresholds for the identifiers the thresholds keep.
   void updateFromMessage(const OVCPMessage &msg) override;
   // The common members, then "columns" and "thresholds".
   json_t *toJson() override;
   // Counts the error and keeps it as the last collection error; table
   // items have no error thresholds.
   void processNewError(DataCollectionError error, Timestamp timestamp) override;
   // The newest stored value becomes the last value when there is none yet.
   void loadCache() override;
   bool deleteAllData() override;
   bool deleteEntry(Timestamp timestamp) override;
   // The highest default severity of the activation events of active
   // thresholds, 0 when none is active.
   int getThresholdSeverity() const override;

   // The road of one table value: transformation, last value, storage
   // (unless retention is "none") and the threshold check. DCE_SUCCESS also
   // when the value could not be stored, which is logged and counted;
   // updateStatus is always false.
   DataCollectionError processNewValue(Timestamp timestamp, const std::shared_ptr<Table> &value, bool *updateStatus,
                                       bool allowPastDataPoints);
   // Null when there is none; timestamp, when given, gets its time.
   std::shared_ptr<Table> getLastValue(Timestamp *timestamp = nullptr) const;
   // A column's type in the last value, else in its definition (names
   // compared ignoring case), else string.
   int getColumnDataType(const wchar_t *name) const;
   // Folds a cluster member's table into the aggregate: rows of new
   // instances are copied, the numeric columns of known ones combined by
   // the column's aggregation code; mergedCount members are in it already.
   void mergeValues(Table *destination, const Table &source, int mergedCount) const;
   // Values refused at storage since start.
   static uint64_t getFailedInsertCount();

   // The last value and the item's state for clients, one record of a
   // target's last-values list (column and instance pick one cell of the
   // table), and the last value as JSON (a new object for the caller).
   void fillLastValueMessage(OVCPMessage *msg) override;
   void fillLastValueSummaryMessage(OVCPMessage *msg, uint32_t baseId, const wchar_t *column = nullptr,
                                    const wchar_t *instance = nullptr) override;
   void writeLastValue(JsonTextWriter &out) override;

   void addColumn(const DCTableColumn &column);
   std::vector<DCTableColumn> getColumns() const;
   // Brings a collected table in line with the definitions: each defined
   // column at its place (after the "INSTANCE" column an SNMP read put
   // first for the instance column flag), added empty when the table lacks
   // it, with the definition's type, instance flag and display name; the
   // table's other columns follow. A definition repeating a name already
   // placed is passed over.
   void updateResultColumns(const std::shared_ptr<Table> &value) const;

   // Takes the threshold over; it is evaluated after those already there.
   void addThreshold(std::unique_ptr<DCTableThreshold> threshold);
   // The per-instance pass over every row of a new value, posting the
   // events of the instances that changed state.
   void checkThresholds(const Table &value);
   bool hasActiveThreshold() const;
   void getEventList(HashSet<uint32_t> *eventCodes) const;
   bool isUsingEvent(uint32_t eventCode) const;
   void getThresholdIdList(IntegerArray<uint32_t> *list) const;
   // A copy of a threshold's state for inspection; null when there is none.
   std::unique_ptr<DCTableThreshold> getThresholdCopy(uint32_t thresholdId) const;
   void saveStateBeforeMaintenance() override;
   void generateEventsAfterMaintenance() override;
   // ranges: each threshold's first row and the row after its last among
   // the instance rows of result; a threshold without one loses its state.
   void reloadThresholdState(db_result_t *result, const std::map<uint32_t, std::pair<int, int>> &ranges);

   // The event of one instance's change, as the threshold pass and the end
   // of maintenance post it; instanceMissing < 0 leaves it out.
   void postInstanceEvent(uint32_t eventCode, int row, const wchar_t *instance, int instanceMissing) const;

 protected:
   std::shared_ptr<DCObjectInfo> createDescriptorInternal() const override;
   // An absent "columns" or "thresholds" keeps them, null clears them, an
   // array replaces them (thresholds keep identifiers as replaceThresholds
   // allows).
   RefusedJsonMember readJsonMembers(json_t *json, bool isNew, JsonDefinitionSteps *steps) override;

 private:
   DCTable(const DCTable *src, bool shareData);
   // Every member of its own that an update reads, with its rule.
   static const JsonMembers<DCTable> &tableJsonMembers();
   // The caller holds m_mutex.
   void updateThresholdsFromJson(json_t *thresholds);

   // A threshold keeps the identifier the client asked for only when this
   // item owns a threshold of that identifier, whose current state it then
   // takes over; any other keeps its new one, so that no client can take
   // another item's threshold (whose instance rows the next save of the
   // state would delete). The caller holds m_mutex.
   void replaceThresholds(std::vector<std::unique_ptr<DCTableThreshold>> thresholds, const std::vector<uint32_t> &requestedIds);
   // A name an earlier column has (letter case ignored) becomes "name_N"
   // with the lowest free N from 2; logged when asked.
   static std::vector<DCTableColumn> WithUniqueNames(std::vector<DCTableColumn> columns, bool log);
   void readTableRow(db_result_t *result, int row);
   // "columns" and "thresholds" as the JSON form and the export record
   // have them. The caller holds m_mutex.
   void addDefinitionToJson(json_t *root) const;
   void bindTableColumns(db_statement_t *statement) const;
   bool saveColumns(db_handle_t *hdb) const;
   bool saveThresholds(db_handle_t *hdb) const;

   // The active threshold of the highest severity, the first of equal
   // ones; null when none is active. The caller holds m_mutex.
   const DCTableThreshold *getSelectedThreshold() const;

   DataCollectionError transform(const std::shared_ptr<Table> &value);
   enum class StoreResult
   {
      SKIPPED,
      STORED,
      FAILED,
      NO_TRANSACTION
   };
   // A failure is logged and counted.
   StoreResult storeValue(uint32_t ownerId, int64_t timestamp, const Table &value, DCObjectStorageClass storageClass) const;

   std::vector<DCTableColumn> m_columns;
   std::vector<std::unique_ptr<DCTableThreshold>> m_thresholds;
   std::shared_ptr<Table> m_lastValue;
};

// Table::toJson with the origin and the column types by name; a new object
// for the caller.
json_t *TableToJson(const Table &table);

// Aggregation codes of columns (flag bits 4 to 6) in cluster merges.
#define TCF_AGGREGATE_SHIFT 4
#define TCF_AGGREGATE_MASK 0x0070
#define DCT_AGG_SUM 0
#define DCT_AGG_AVERAGE 1
#define DCT_AGG_MIN 2
#define DCT_AGG_MAX 3
