// Data collection items (DCIs): a DCItem is a data collection object
// (ovcore-datacoll-object.h) of one value at a time. It keeps its newest
// values in a value cache (newest first) and its thresholds in evaluation
// order, and takes every new value and collection error of the item.
//
// Ownership and thread-safety: as DCObject's; new-value processing
// releases the item's mutex while the transformation script runs and while
// storage drivers get a copy of the item.
#pragma once

#include "ovcore-datacoll-object.h"

class DCItem : public DCObject
{
 public:
   // Prediction engine names are cut to this many characters.
   static constexpr size_t PREDICTION_ENGINE_LIMIT = 15;

   DCItem(uint32_t id, const wchar_t *name, int origin, int dataType, int scheduleType, const wchar_t *pollingInterval, int retentionType,
          const wchar_t *retentionTime, const std::shared_ptr<DataCollectionOwner> &owner, const wchar_t *description = nullptr,
          const wchar_t *systemTag = nullptr);
   // An item of the owner's load from a row of its items select (the
   // columns in LOAD_SLOT_DC_ITEMS's order) with its raw-value row, access
   // list and custom schedules; statements is the load pass's cache.
   // useStartupDelay spreads the first poll of items polled at 10 seconds
   // or more over half their interval. Thresholds load afterwards.
   DCItem(db_handle_t *hdb, db_statement_t **statements, db_result_t *result, int row, const std::shared_ptr<DataCollectionOwner> &owner,
          bool useStartupDelay);

   // From an exported definition, with its thresholds (new identifiers, no
   // run-time state); the cache is sized but not loaded.
   DCItem(ConfigEntry *config, const std::shared_ptr<DataCollectionOwner> &owner, bool scriptsInV5Syntax, ImportContext *context);
   DCItem(json_t *json, const std::shared_ptr<DataCollectionOwner> &owner, ImportContext *context);

   ~DCItem() override;

   bool isCacheLoaded() override;
   void loadCache() override;
   // Writes "not known" into the interface utilization this item feeds.
   void clearRelatedObjectData() override;
   DCObject *clone() const override;
   int getType() const override { return DCO_TYPE_ITEM; }
   // A re-import replaces the whole threshold list with new thresholds.
   void updateFromImport(ConfigEntry *config, bool scriptsInV5Syntax, ImportContext *context) override;
   void updateFromImport(json_t *json, ImportContext *context) override;
   // Thresholds in the template item's order: those equal to the template's
   // up to the first difference keep their identity and state, the rest
   // are copied anew.
   void updateFromTemplate(DCObject *src) override;
   // A new identifier reaches the thresholds; the cache starts over.
   void changeBinding(uint32_t newId, const std::shared_ptr<DataCollectionOwner> &newOwner, bool doMacroExpansion) override;
   void createMessage(OVCPMessage *msg) override;
   json_t *toJson() override;
   // Thresholds named by "id" keep their state; others are new.
   uint32_t updateFromJSON(json_t *json, bool isNew, RefusedJsonMember *refused = nullptr) override;
   json_t *createExportRecord() const override;
   using DCObject::updateFromMessage;
   // The client's change of the item, which also merges the threshold list
   // the client sent: the new thresholds' positions in the message and
   // their identifiers come back in two arrays the caller frees (MemFree).
   void updateFromMessage(const OVCPMessage &msg, uint32_t *numNewThresholds, uint32_t **newThresholdIndexes, uint32_t **newThresholdIds);
   // Counts the error and keeps it as the last collection error; the item's
   // status does not change.
   void processNewError(DataCollectionError error, Timestamp timestamp) override;
   void getScriptDependencies(StringSet *scripts) const override;
   // The item's row, its raw-value row when it has none yet, and the common
   // side tables, in the caller's transaction; false at the first failure.
   bool saveToDatabase(db_handle_t *hdb) override;
   // The item's row, its thresholds' rows and the common side tables.
   std::optional<uint64_t> storedRowsDigest() const override;
   // The raw value is dropped by the writers, the stored values by the
   // target's cleanup.
   void deleteFromDatabase() override;
   // The row, the thresholds, the raw-value row and the sample attributes.
   bool deleteRows(db_handle_t *hdb) const override;
   // Column and instance are for table items. The list record and the JSON
   // form report no value for a placeholder; the reply to the item's own
   // request only for an empty cache.
   void fillLastValueSummaryMessage(OVCPMessage *msg, uint32_t baseId, const wchar_t *column = nullptr,
                                    const wchar_t *instance = nullptr) override;
   void fillLastValueMessage(OVCPMessage *msg) override;
   void writeLastValue(JsonTextWriter &out) override;
   // A copy of the newest cached value; null when the cache is empty.
   std::unique_ptr<ItemValue> getInternalLastValue() const;
   // The newest cached text; null when the cache is empty.
   SharedString getLastValue() const;

   // What scripts read of the item, as new values of the VM's pool: the
   // previous raw value, and the last value or a function over the newest
   // sampleCount cached values (negative: the whole cache). A cache not
   // loaded yet is read from the database first.
   enum ScriptFunction
   {
      SCRIPT_LAST = 0,
      SCRIPT_AVERAGE = 1,
      SCRIPT_MEAN_DEVIATION = 2,
      SCRIPT_DIFF = 3,
      SCRIPT_ERROR = 4,
      SCRIPT_SUM = 5
   };
   OVSL_Value *getRawValueForOVSL(OVSL_VM *vm) const;
   OVSL_Value *getValueForOVSL(OVSL_VM *vm, int function, int sampleCount);

   // The aggregate of the numeric stored values from start to end (seconds,
   // both included); texts that are no numbers take no part. Null when the
   // select fails or gives no single row.
   SharedString getAggregateValue(AggregationFunction function, time_t start, time_t end) const;
   // The cache follows the stored values: emptied and sized again after a
   // deletion of all of them, without the deleted one after one's.
   bool deleteAllData() override;
   bool deleteEntry(Timestamp timestamp) override;

   // Which items the hourly and daily aggregates cover; enabled is
   // "DataCollection.Aggregation.Enabled" as the caller read it.
   bool isAggregationEligible() const;
   bool isHourlyAggregationEligible() const;
   bool isAggregationActive(bool enabled) const;
   // The aggregation's side of the watermark (ms), kept in memory only: it
   // moves forward from expected to newValue only when nothing moved it
   // meanwhile (else current, when given, gets it), and starts at timestamp
   // when it is unset or later.
   bool tryAdvanceAggregationWatermark(int64_t expected, int64_t newValue, int64_t *current);
   bool setInitialAggregationWatermark(int64_t timestamp);
   int64_t getAggregationWatermark() const;
   // Days the hourly (or daily) aggregates are kept; 0 the server's default.
   int32_t getAggregateRetention(bool hourly) const { return hourly ? m_hourlyRetention : m_dailyRetention; }

   // The AI anomaly profile replaces the item's as a whole (a reference is
   // taken; null removes it) and is stored only when saved here.
   void setAnomalyProfile(json_t *profile);
   bool saveAnomalyProfileToDatabase() const;
   // The profile as a load restores it, or as it was before a generation
   // whose profile could not be stored: taken over with the time it was set.
   void restoreAnomalyProfile(json_t *profile, time_t setAt);
   // A new reference to the profile, null without one.
   json_t *getAnomalyProfile() const;
   // When the profile was set (seconds since 1970), 0 without one.
   time_t getAnomalyProfileTimestamp() const;
   // The operator's free-text context of the metric for the AI assistant.
   SharedString getAIHint() const;

   // The road of one collected value: transformation, the raw value, the
   // writers (every sampleSaveInterval-th value, changes only when asked,
   // never with retention "none"), storage drivers, the cluster feed, the
   // interface utilization and the value cache. Anything but DCE_SUCCESS
   // refuses the value, which then leaves no trace; the caller counts it
   // as an error. updateStatus: the owner's status may have changed.
   DataCollectionError processNewValue(Timestamp timestamp, const wchar_t *value, bool *updateStatus, bool allowPastDataPoints,
                                       const SampleAttributes *attributes = nullptr);
   // A value an agent collected and sent later, all under one lock of the
   // item: an item the agent did not support works again, a disabled item
   // or a repeated timestamp passes the value over (DCE_SUCCESS), as
   // DataCollectionTarget::processNewDCValue does, and the value's time
   // counts as the latest poll whatever came of it. utf8Value, when not
   // null, is the same text in UTF-8, stored as it is. owner: the item's
   // owner as the caller holds it (any other, or null, and the item takes
   // its own).
   DataCollectionError processCollectedValue(const std::shared_ptr<DataCollectionOwner> &owner, Timestamp timestamp, const wchar_t *value,
                                             const char *utf8Value, bool *updateStatus);
   // A value of a computed item, with optional quality data; false when the
   // item is not computed or the value or attributes are not finite. A
   // missing sample (quality 4) stores its attributes alone.
   bool processNewValue(Timestamp timestamp, double value, const SampleAttributes *attributes);
   // The standby server's side of the cluster data feed: the previous raw
   // value and the cache follow the active server, nothing else happens.
   void feedValueFromPeer(Timestamp timestamp, const wchar_t *rawValue, const wchar_t *value, bool stored, bool anomaly);
   void clearInterfaceUtilization();

   // The cache must hold the longest span a threshold function reads; 0 for
   // items that keep no values (prototypes, clusters not aggregating).
   uint32_t calculateRequiredCacheSize(const std::shared_ptr<DataCollectionOwner> &owner) const;
   uint64_t getCacheMemoryUsage() const;
   // Fills the cache from the stored history, merged by timestamp with the
   // values the cache already holds (those the writers may not have stored
   // yet); once values have left the cache it first waits until the writers
   // have written what was queued. Unless forced, a cache already loaded at
   // its size is kept. The caller does not hold m_mutex.
   void reloadCache(bool force);
   // Newest first; placeholders included.
   std::vector<ItemValue> getCachedValues() const;
   int64_t getPrevValueTimestamp() const;
   int32_t getSampleSaveInterval() const;
   void setSampleSaveInterval(int32_t interval);
   // How an SNMP octet string is read when the item's flags ask for its raw
   // form (0: as text), and the sample count a Windows performance counter
   // is averaged over.
   uint16_t getSnmpRawValueType() const;
   void setSnmpRawValueType(uint16_t type);
   int32_t getSampleCount() const;
   void setSampleCount(int32_t count);
   void setAllRearmedEvent(uint32_t eventCode);
   // Takes the threshold over; it is evaluated after those already there.
   void addThreshold(Threshold *threshold);
   // Null when there is no threshold with that identifier.
   std::unique_ptr<Threshold> getThresholdCopy(uint32_t thresholdId) const;
   // Called back by event processing for the events a threshold caused.
   void markThresholdLastEvent(uint32_t thresholdId, int severity, const wchar_t *message);
   // Seconds to the next repeat of the threshold's activation event, 0 when
   // the chain of that sequence number ends.
   uint32_t postThresholdRepeatEvent(uint32_t thresholdId, uint64_t sequence);
   // Walks the thresholds with a new (transformed) value, posting their
   // events. self: the item the events call back, when this is a copy.
   void checkThresholds(const ItemValue &value, const std::shared_ptr<DCObject> &self);
   // Thresholds that run scripts or expand macros, which must not happen
   // under the item's mutex.
   bool hasScriptThresholds() const;
   bool isAnomalyDetected() const { return m_anomalyDetected; }
   // The AI detector's verdict on the newest value.
   bool isAIAnomalyDetected() const { return m_aiAnomalyDetected; }
   // The caller holds the item's mutex; null when there is none.
   Threshold *getThresholdById(uint32_t thresholdId) const;
   bool deleteThresholdById(uint32_t thresholdId);
   // Walks the thresholds in evaluation order under the item's mutex, which
   // every threshold check holds too; the callback must not keep them.
   void forEachThreshold(const std::function<void(const Threshold &)> &visit) const;
   // Threshold::updateFromJson on one threshold, which then takes the item's
   // transformed data type, and the cache sized for the new definition (a
   // long missing span loaded), all under the item's mutex; the run-time
   // state stays. Null when changed; else, changing nothing, what the
   // client is told: THRESHOLD_NOT_FOUND, or THRESHOLD_SAMPLE_COUNT_REFUSAL
   // for a sample count outside its range.
   const char *updateThresholdFromJson(uint32_t thresholdId, json_t *changes);
   // A new threshold from its JSON definition after those already there,
   // the cache sized as above; null when added (its identifier in
   // thresholdId), else THRESHOLD_SAMPLE_COUNT_REFUSAL, adding nothing.
   const char *addThresholdFromJson(json_t *definition, uint32_t *thresholdId);
   // The cache sized for the thresholds as they stand, under the item's
   // mutex; allowLoad as for updateCacheSizeInternal.
   void updateCacheSize(bool allowLoad);
   void deleteAllThresholds();
   bool hasActiveThreshold() const;
   // The severity clients are shown: as getSelectedThreshold chooses.
   int getThresholdSeverity() const override;
   void getEventList(HashSet<uint32_t> *eventCodes) const;
   bool isUsingEvent(uint32_t eventCode) const;
   // The count, then each threshold in the element of 20 fields from
   // VID_LIST_BASE_2, its value's macros expanded.
   void fillMessageWithThresholds(OVCPMessage *msg) const;
   // Maintenance holds events back: the state at its start, and at its end
   // the events of every threshold whose state differs from that.
   void saveStateBeforeMaintenance() override;
   void generateEventsAfterMaintenance() override;
   // For thresholds already active at start-up; how many were scheduled.
   int scheduleThresholdRepeatEvents();
   // The thresholds' rows in list order; rows of thresholds no longer in
   // the list go. The caller runs the transaction.
   bool saveThresholdsToDB(db_handle_t *hdb);
   bool deleteThresholdsFromDB(db_handle_t *hdb);
   bool loadThresholdsFromDB(db_handle_t *hdb, db_statement_t **preparedStatements) override;
   // rowByThresholdId: the rows of THRESHOLD_STATE_QUERY in result.
   void reloadThresholdState(db_result_t *result, const std::map<uint32_t, int> &rowByThresholdId);

   int getDataType() const;
   // The type of transformed values: the transformed type unless it is null.
   int getTransformedDataType() const;
   void setTransformedDataType(int dataType);
   int getDeltaCalculation() const;
   void setDeltaCalculation(int method);
   SharedString getUnitName() const;
   int32_t getMultiplier() const { return m_multiplier; }
   uint32_t getMappingTableId() const { return m_mappingTableId; }
   void setUnitName(const wchar_t *unitName);

   // Turns a raw value into the value to keep: the delta against the
   // previous raw value, then the transformation script or a conversion to
   // the transformed type. elapsedMs: since the previous raw value, 0 when
   // unknown. Anything but DCE_SUCCESS refuses the value. The caller holds
   // m_mutex; it is released while the script runs.
   DataCollectionError transform(ItemValue *value, int64_t elapsedMs);
   // False when transform leaves every value as it is and refuses none;
   // the caller holds m_mutex.
   bool transformsValues() const;
   // Runs a script on a value for a client, as a transformation would but
   // without delta, conversion or error markers: true when it ran, with the
   // result text (or the error text) in buffer, cut to size characters.
   // The script runs in the security context given (taken over; null
   // leaves it unrestricted).
   static bool testTransformation(const std::shared_ptr<NetObj> &object, const std::shared_ptr<DCObjectInfo> &dci, const wchar_t *script,
                                  const wchar_t *value, wchar_t *buffer, size_t size, OVSL_SecurityContext *securityContext);
   // A replay of the stored history on a private copy: prepareForRecalc
   // forgets the previous raw value, then recalculateValue transforms each
   // stored raw value (in value, with its own timestamp) in ascending time.
   // The owner must exist during the calls.
   void prepareForRecalc();
   DataCollectionError recalculateValue(ItemValue *value);

 protected:
   // A shadow copy also takes the run-time state and the cache.
   DCItem(const DCItem *src, bool shadowCopy, bool copyThresholds = false);
   std::shared_ptr<DCObjectInfo> createDescriptorInternal() const override;
   RefusedJsonMember readJsonMembers(json_t *json, bool isNew, JsonDefinitionSteps *steps) override;

   // Whether the value, about to enter the cache at now (seconds), is an
   // anomaly by the AI profile; false without one. The caller holds m_mutex.
   bool checkAnomalyAIProfile(const ItemValue &value, time_t now);

   // Sizes the cache for calculateRequiredCacheSize. A cache that must grow
   // takes placeholders, unless allowLoad is set and its missing span is too
   // long to refill soon: then the cache loader reads its history. The
   // caller holds m_mutex or owns the item alone.
   void updateCacheSizeInternal(bool allowLoad = false);
   // Missing slots up to the required size; the caller holds m_mutex.
   void fillCacheWithPlaceholders();
   // The history statement of the database and layout in use.
   String buildCacheLoadQuery(const DataCollectionOwner &owner, uint32_t limit) const;

   // The base of delta calculation; kept by new-value processing.
   ItemValue m_prevRawValue;
   // The last delta of a counter, against which a counter going back is
   // told from a wrap; 0 after a restart.
   uint64_t m_prevDeltaValue = 0;
   // Of m_prevRawValue; 0 while there is none.
   int64_t m_prevValueTimestamp = 0;
   // Newest first; holds m_requiredCacheSize values once loaded.
   std::vector<std::unique_ptr<ItemValue>> m_cache;
   uint32_t m_requiredCacheSize = 0;
   bool m_cacheLoaded = false;
   // Set once a value left the cache: the writers may still hold it, so a
   // reload waits until they have written what was queued.
   bool m_cacheDroppedValues = false;
   // In evaluation order; null when the item has no list.
   std::unique_ptr<ObjectArray<Threshold>> m_thresholds;

 private:
   // The caller holds m_mutex; postDeltaType gets the type the value has
   // afterwards.
   DataCollectionError calculateDelta(ItemValue *value, int64_t elapsedMs, int *postDeltaType);
   DataCollectionError applyCounterRule(ItemValue *value, uint64_t delta, bool wentBack, uint64_t *result);
   DataCollectionError runTransformationScript(ItemValue *value);
   void setFromScriptResult(ItemValue *value, const OVSL_Value &result) const;
   // The script value type that holds values of a data type.
   static int getOVSLDataType(int dataType);
   // Every member of its own that an update reads, with its rule.
   static const JsonMembers<DCItem> &itemJsonMembers();

   // Threshold events; the caller holds m_mutex.
   void postThresholdActivation(Threshold *threshold, const ThresholdEventTexts &texts, const std::shared_ptr<DCItem> &self);
   void postThresholdRearm(const Threshold &threshold, const ThresholdEventTexts &texts, const std::shared_ptr<DCItem> &self);
   void checkThresholdsOnCopy(const ItemValue &value);
   void postAllThresholdsRearmed(const wchar_t *dciValue);
   void scheduleThresholdRepeat(Threshold *threshold);
   void scheduleThresholdRepeatIn(Threshold *threshold, uint32_t delaySeconds);
   // The texts of repeats and maintenance events: the stored values.
   ThresholdEventTexts storedEventTexts(const Threshold &threshold, bool repeated) const;
   Threshold *findThreshold(uint32_t thresholdId) const;
   // The active threshold clients are shown: the first one, or with
   // ALL_THRESHOLDS the first of the highest severity above 0.
   const Threshold *getSelectedThreshold() const;
   // The newest cached value unless the cache is empty or a placeholder
   // stands first; the caller holds m_mutex.
   const ItemValue *getReportedValue() const;
   LastValueDisplay getLastValueDisplay() const;

   // The client's threshold list merged by identifier into the item's; the
   // caller holds m_mutex.
   void mergeThresholdsFromMessage(const OVCPMessage &msg, uint32_t *numNewThresholds, uint32_t **newThresholdIndexes,
                                   uint32_t **newThresholdIds);
   void updateThresholdsFromJson(json_t *thresholds);
   // Keeps the thresholds equal to the template item's up to the first
   // difference and copies the template's from there on; the caller holds
   // both items' mutexes.
   void takeTemplateThresholds(const DCItem &source);

   // Steps of imports; the caller holds m_mutex or owns the item alone.
   // Absent tags and members take their defaults, so a re-import resets
   // what its definition leaves out.
   void importItemFields(ConfigEntry *config);
   void importItemFields(json_t *json, ImportContext *context);
   uint32_t importedMappingTable(json_t *json, ImportContext *context) const;
   void importThresholds(ConfigEntry *config, bool scriptsInV5Syntax);
   void importThresholds(json_t *json);

   // Steps of the row load and save.
   void readItemRow(db_result_t *result, int row);
   void loadRawValue(db_handle_t *hdb, db_statement_t **statements);
   void bindItemColumns(RowBinder &row) const;
   bool insertMissingRawValue(db_handle_t *hdb) const;

   // Steps of new-value processing; the caller holds m_mutex.
   DataCollectionError processNewValueLocked(const std::shared_ptr<DataCollectionOwner> &owner, Timestamp timestamp, const wchar_t *text,
                                             const char *utf8Text, bool *updateStatus, bool allowPastDataPoints,
                                             const SampleAttributes *attributes);
   void acceptNewValue(const std::shared_ptr<DataCollectionOwner> &owner, Timestamp timestamp, int64_t prevValueTimestamp,
                       const ItemValue &rawValue, ItemValue &value, const char *utf8Text, bool *updateStatus,
                       const SampleAttributes *attributes);
   void detectAnomalies(const std::shared_ptr<DataCollectionOwner> &owner, const ItemValue &value);
   bool isStatusChange(const ItemValue &value) const;
   bool isToBeStored(const ItemValue &value);
   void storeValue(const std::shared_ptr<DataCollectionOwner> &owner, Timestamp timestamp, const wchar_t *rawValue,
                   const char *utf8RawValue, const ItemValue &value, const SampleAttributes *attributes);
   void forwardToStorageDrivers(Timestamp timestamp, int64_t prevValueTimestamp, const wchar_t *value);
   void updateInterfaceUtilization(const ItemValue &value);
   void updateCache(ItemValue &&value);
   // Whether a cache missing this many values waits for its history.
   bool needsHistoryLoad(uint32_t missing) const;
   // The deletions of all stored values of the layout in use, in order.
   std::vector<String> storedDataDeletes() const;
   // New-value processing's side of the watermark: a stored value older
   // than it moves it back, in memory and in the items table.
   void pushBackAggregationWatermark(int64_t timestamp);

   uint8_t m_dataType;
   uint8_t m_transformedDataType = DCI_DATA_TYPE_NULL;
   uint8_t m_deltaCalculation = DCM_ORIGINAL_VALUE;
   SharedString m_unitName;
   // Values 0 and 1 store every value.
   int32_t m_sampleSaveInterval = 1;
   uint16_t m_snmpRawValueType = 0;
   int32_t m_sampleCount = 0;
   int32_t m_sampleSaveCounter = 0;
   // Posted when a threshold walk rearms thresholds and leaves none active; 0 none.
   uint32_t m_allRearmedEvent = 0;
   bool m_anomalyDetected = false;
   bool m_aiAnomalyDetected = false;
   bool m_aggregationDisabled = false;
   // Owned; null without a profile. Set at m_anomalyProfileTimestamp
   // (seconds). The state of its checks' runs is neither stored nor copied:
   // the starts of runs above and below the thresholds (0 none), and the
   // smoothed level that sudden drops fall from (NaN none yet).
   json_t *m_anomalyProfile = nullptr;
   time_t m_anomalyProfileTimestamp = 0;
   time_t m_sustainedHighStart = 0;
   time_t m_sustainedLowStart = 0;
   double m_dropBaseline = std::numeric_limits<double>::quiet_NaN();
   // Days the hourly and daily aggregates are kept; 0 the server's default.
   int32_t m_hourlyRetention = 0;
   int32_t m_dailyRetention = 0;
   // Power of the unit prefix values are shown with; 0 automatic.
   int32_t m_multiplier = 0;
   uint32_t m_mappingTableId = 0;
   SharedString m_aiHint;
   String m_predictionEngine;
   // Oldest time (ms) from which aggregates must be built again; 0 unset.
   int64_t m_aggregationWatermark = 0;
};
