// Data collection items (DCIs): a DCObject is one metric that an owner (a
// template or a data collection target) collects; a DCItem is an item of
// one value at a time. The base holds what does not depend on the kind of
// value: identity, owner link, texts, origin, status, schedule and
// retention, the transformation and instance filter scripts, instance
// discovery settings, the access list and the state the collector uses to
// decide when to poll; it stores its custom schedules and access list,
// exchanges these common fields with clients, in messages and in JSON, and
// takes them from exported definitions (XML or JSON) and template items. A
// DCItem keeps its newest values in a value cache (newest first) and its
// thresholds in evaluation order, and takes every new value and collection
// error of the item.
//
// Ownership: items live in shared pointers (the owner's item list holds
// one, the collector, scripts and client requests others while they work).
// An item holds its owner weakly and keeps the owner's identifier for use
// after the owner is gone.
//
// Thread-safety: every field is guarded by the item's own recursive mutex;
// only the status and the flags are read without it, as a value's
// threshold check holds it across the threshold state's database write and
// a status walk over a target's items must not wait for that. Operations
// take the mutex for their whole body, except the instance filter, which
// runs its script with the mutex released, and new-value processing,
// which releases it while the transformation script runs and while storage
// drivers get a copy of the item. Lock order: the owner's
// item list lock before an item's mutex, never the other way round, and a
// template item's mutex before the mutex of an item made from it.
#pragma once

#include "ovcore-datacoll-error.h"
#include "ovcore-datacoll-instance-discovery.h"
#include "ovcore-datacoll-item-codes.h"
#include "ovcore-datacoll-item-transformation.h"
#include "ovcore-datacoll-value.h"
#include "ovcore-dc-services-data-types.h"
#include "ovcore-dc-services-origins.h"
#include "ovcore-dc-services-search.h"
#include "ovcore-dc-services-storage-class.h"

#include <ovarray.h>
#include <ovjson-writer.h>
#include <ovmutex.h>
#include <ovrelaxed.h>
#include <ovsharedstring.h>
#include <ovstring.h>
#include <ovtime.h>
#include <ovuuid.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <vector>

template <typename K> class HashSet;
struct db_handle_t;
struct db_result_t;
struct db_statement_t;
struct db_result_t;
typedef struct json_t json_t;
class ConfigEntry;
class DataCollectionOwner;
class DCObjectInfo;
class ImportContext;
class NetObj;
class RowBinder;
class OVCPMessage;
class OVSL_Program;
class OVSL_SecurityContext;
class OVSL_Value;
class OVSL_VM;
class StringList;
class StringMap;
class StringSet;
class Threshold;
struct ThresholdEventTexts;
struct SampleAttributes;
template <typename T> class ObjectArray;
template <typename T> class StringObjectMap;

class DCObject : public SearchAttributeProvider, public std::enable_shared_from_this<DCObject>
{
   // Targets recompute their items' intervals under each item's mutex.
   friend class DataCollectionTarget;

 public:
   // Configuration flag bits.
   static constexpr uint32_t ANOMALY_DETECTION_IFOREST = 0x00000001;
   static constexpr uint32_t ALL_THRESHOLDS = 0x00000002;
   static constexpr uint32_t RAW_VALUE_OCTET_STRING = 0x00000004;
   static constexpr uint32_t SHOW_ON_OBJECT_TOOLTIP = 0x00000008;
   static constexpr uint32_t AGGREGATE_ON_CLUSTER = 0x00000080;
   static constexpr uint32_t TRANSFORM_AGGREGATED = 0x00000100;
   static constexpr uint32_t ANOMALY_DETECTION_AI = 0x00000200;
   static constexpr uint32_t CALCULATE_NODE_STATUS = 0x00000400;
   static constexpr uint32_t SHOW_IN_OBJECT_OVERVIEW = 0x00000800;
   static constexpr uint32_t CACHE_MODE_MASK = 0x00003000;
   static constexpr uint32_t AGGREGATE_WITH_ERRORS = 0x00004000;
   static constexpr uint32_t HIDE_ON_LAST_VALUES_PAGE = 0x00008000;
   // Two bits clients read to decide whether they show values with multipliers.
   static constexpr uint32_t MULTIPLIERS_SELECTION_MASK = 0x00030000;
   static constexpr int MULTIPLIERS_SELECTION_SHIFT = 16;
   static constexpr uint32_t STORE_CHANGES_ONLY = 0x00040000;
   static constexpr uint32_t UNSUPPORTED_AS_ERROR = 0x00080000;
   static constexpr uint32_t TEMPLATE_OVERRIDE = 0x00400000;
   // Table items read over SNMP: each row's index goes first, as "INSTANCE".
   static constexpr uint32_t SNMP_INSTANCE_COLUMN = 0x00200000;

   // The server's defaults for the "default" schedule and retention types
   // (seconds, days), set from the configuration by the kernel.
   static uint32_t &m_defaultPollingInterval;
   static uint32_t &m_defaultRetentionTime;

   ~DCObject() override;
   DCObject(const DCObject &) = delete;
   DCObject &operator=(const DCObject &) = delete;

   // Virtual operations in their fixed order; the item kinds extend them.
   SharedString getText() const override;
   SharedString getAttribute(const wchar_t *name) const override;
   virtual bool isCacheLoaded();
   // Sizes the value cache at start-up, queueing a history load if needed.
   virtual void loadCache() {}
   virtual std::shared_ptr<DCObjectInfo> createDescriptorInternal() const;
   virtual void clearRelatedObjectData();
   virtual DCObject *clone() const = 0;
   virtual int getType() const;
   // Takes this item's definition from the item of a template or the
   // instance discovery prototype it was made from.
   virtual void updateFromTemplate(DCObject *src);
   // The item's schedules and access list; the item kind's own save, which
   // owns the transaction, calls it. False on any database failure.
   virtual bool saveToDatabase(db_handle_t *hdb);
   // What the item's removal does beside its rows: the item's alarms are
   // terminated unless "DataCollection.OnDCIDelete.TerminateRelatedAlarms"
   // is off, and the kinds have their stored values dropped.
   virtual void deleteFromDatabase();
   // The item's schedules and access list, and the kinds' own rows, in the
   // transaction of the owner's save that removes the item; false at the
   // first failure.
   virtual bool deleteRows(db_handle_t *hdb) const;
   // The base has no thresholds to load.
   virtual bool loadThresholdsFromDB(db_handle_t *hdb, db_statement_t **preparedStatements);
   virtual void processNewError(DataCollectionError error, Timestamp timestamp);
   // Maintenance of the target holds threshold events back: the state at its
   // start, and at its end the events of what changed meanwhile. Items
   // without thresholds keep nothing.
   virtual void saveStateBeforeMaintenance() {}
   virtual void generateEventsAfterMaintenance() {}
   // Re-imports an exported definition (XML entry or JSON object) into the
   // item; an old-syntax XML script is converted unless scriptsInV5Syntax.
   virtual void updateFromImport(ConfigEntry *config, bool scriptsInV5Syntax, ImportContext *context);
   virtual void updateFromImport(json_t *json, ImportContext *context);
   // The common fields of the client's item message.
   virtual void createMessage(OVCPMessage *msg);
   virtual void updateFromMessage(const OVCPMessage &msg);
   // Moves the item to another owner; newId 0 keeps identifier and GUID,
   // doMacroExpansion expands the texts for the new owner.
   virtual void changeBinding(uint32_t newId, const std::shared_ptr<DataCollectionOwner> &newOwner, bool doMacroExpansion);
   // The base keeps no collected data: nothing is deleted and the answer is false.
   virtual bool deleteAllData();
   virtual bool deleteEntry(Timestamp timestamp);
   virtual int getThresholdSeverity() const;
   virtual void getScriptDependencies(StringSet *scripts) const;
   // A new object owned by the caller.
   virtual json_t *toJson();
   // The definition as exported, a new object owned by the caller; built
   // without the item's mutex, under the owner's lock. The item kinds build
   // their own; the base has none to give (null).
   virtual json_t *createExportRecord() const;
   // A partial update: absent members stay. All or nothing: a member the
   // item cannot take gives RCC_INVALID_ARGUMENT and changes nothing.
   virtual uint32_t updateFromJSON(json_t *json, bool isNew);
   // The first member of such an update that the item cannot take (of the
   // wrong type, a code outside its table, a new item's missing name), or
   // null.
   virtual const char *refusedJsonMember(json_t *json, bool isNew) const;
   // One record of a last-values list at baseId onwards; the base has no
   // value to report and writes nothing.
   virtual void fillLastValueSummaryMessage(OVCPMessage *msg, uint32_t baseId, const wchar_t *column = nullptr,
                                            const wchar_t *instance = nullptr);
   // Field identifiers that one record of a last-values list takes.
   static constexpr uint32_t LAST_VALUE_RECORD_SIZE = 50;
   // Whether a summary of last values for the user lists the item, by the
   // flags the summary asks for; whether it has a value is the caller's.
   bool isInSummary(bool objectTooltipOnly, bool overviewOnly, uint32_t userId) const;
   // The last value with the item's state for clients; its JSON report's
   // members written into an object the caller opened and closes; and that
   // report as a document (a new object for the caller). The base has no
   // value: it writes nothing and gives an empty object.
   virtual void fillLastValueMessage(OVCPMessage *msg);
   virtual void writeLastValue(JsonTextWriter &out);
   json_t *lastValueToJSON();

   static const wchar_t *getDataProviderName(int origin);
   // "active" for codes without a name.
   static const wchar_t *getStatusName(int status);
   static DCObjectStorageClass storageClassFromRetentionTime(int retentionTime);
   static const wchar_t *getStorageClassName(DCObjectStorageClass storageClass);

   uint32_t getId() const { return m_id; }
   uuid getGuid() const;
   // Empty when the owner is gone.
   std::shared_ptr<DataCollectionOwner> getOwner() const { return m_owner.lock(); }
   // Stays known after the owner is gone.
   uint32_t getOwnerId() const { return m_ownerId; }
   // "(null)" when the owner is gone.
   String getOwnerName() const;
   SharedString getName() const;
   SharedString getDescription() const;
   SharedString getSystemTag() const;
   SharedString getUserTag() const;
   SharedString getInstanceName() const;
   SharedString getInstanceDiscoveryData() const;
   SharedString getComments() const;
   SharedString getSnmpContext() const;
   SharedString getSnmpAgentName() const;
   SharedString getPerfTabSettings() const;
   SharedString getTransformationScriptSource() const;
   SharedString getInstanceFilterSource() const;
   String getPollingIntervalSrc() const;
   String getRetentionTimeSrc() const;
   int getOrigin() const;
   int getStatus() const { return m_status; }
   int getPollingScheduleType() const;
   int getRetentionType() const;
   uint32_t getFlags() const { return m_flags; }
   uint32_t getStateFlags() const;
   uint32_t getTemplateId() const;
   uint32_t getTemplateItemId() const;
   uint32_t getResourceId() const;
   uint32_t getSourceNode() const;
   uint16_t getSnmpPort() const;
   int32_t getSnmpVersion() const;
   int getInstanceDiscoveryMethod() const;
   int32_t getInstanceRetentionTime() const;
   time_t getInstanceGracePeriodStart() const;
   uint32_t getRelatedObject() const;
   time_t getStartTime() const;
   time_t getThresholdDisableEndTime() const;
   int64_t getLastValueTimestamp() const;
   int64_t getLastPollTime() const;
   time_t getPollingDeferredUntil() const;
   time_t getLastCheck() const;
   uint32_t getErrorCount() const;
   int getLastCollectionError() const;
   int64_t getLastScriptErrorReport() const;
   bool isBusy() const;
   bool isScheduledForDeletion() const;
   // The effective values computed from the configured texts; 0 is "not set".
   int32_t getPollingInterval() const;
   int32_t getRetentionTime() const;
   // The class of the retention time for the custom retention type, else
   // the default class.
   DCObjectStorageClass getStorageClass() const;
   // A copy of the custom schedules; empty when there are none.
   StringList getSchedules() const;
   IntegerArray<uint32_t> getAccessList() const;

   // Plain setters for the collector and the item kinds.
   void setBusyFlag();
   void setLastPollTime(int64_t ms);
   // Sets it only when ms is later.
   void raiseLastPollTime(int64_t ms);
   void setPollingDeferredUntil(time_t t);
   void setLastCheck(time_t t);
   void setStartTime(time_t t);
   void setThresholdDisableEndTime(time_t t);
   void setTemplateId(uint32_t templateId, uint32_t templateItemId);
   void setResourceId(uint32_t resourceId);
   void setSourceNode(uint32_t nodeId);
   void setSnmpAgentName(const wchar_t *name);
   void setFlags(uint32_t flags);
   void setOrigin(int origin);
   void setInstanceDiscoveryMethod(int method);
   void setInstanceDiscoveryData(const wchar_t *data);
   void setInstanceName(const wchar_t *name);
   void setName(const wchar_t *name);
   void setDescription(const wchar_t *description);
   void setUserTag(const wchar_t *tag);
   void setSystemTag(const wchar_t *tag);
   void setRelatedObject(uint32_t objectId);
   // 0: the instance is present.
   void setInstanceGracePeriodStart(time_t t);
   // Takes the list over; null: no custom schedules.
   void setSchedules(StringList *schedules);
   void setAccessList(const IntegerArray<uint32_t> &accessList);

   // Status changes notify clients and, for owners that are event sources
   // and with generateEvent, post the status event. A user's disabling
   // always wins: the system (userChange false) changes nothing on an item
   // a user disabled.
   void setStatus(int status, bool generateEvent, bool userChange);
   // User 0 (the system) and an empty access list always pass.
   bool hasAccess(uint32_t userId) const;
   // The item itself yields values: no instance discovery prototype, and on
   // a cluster only when aggregated.
   bool hasValue() const;
   bool matchClusterResource() const;

   // Deletion handshake: false when the item is busy, whose data the
   // collector then deletes as it clears the busy flag.
   bool prepareForDeletion();
   void clearBusyFlag();
   void requestForcePoll(int sessionId);
   // The requesting session, -1 when none; the request is taken.
   int processForcePoll();

   // Scheduling and retention.
   void setPollingIntervalType(int type);
   void setPollingInterval(const wchar_t *text);
   void setRetentionType(int type);
   void setRetention(const wchar_t *text);
   int32_t getEffectivePollingInterval() const;
   int32_t getEffectiveRetentionTime() const;
   String expandSchedule(const wchar_t *schedule);
   // Never blocks on the item: a lock that stays taken answers false.
   bool isReadyForPolling(time_t now);
   int16_t getAgentCacheMode();
   void fillSchedulingDataMessage(OVCPMessage *msg, uint32_t baseId) const;

   // The descriptor: an immutable snapshot handed to scripts, events and macros.
   std::shared_ptr<DCObjectInfo> createDescriptor() const;
   // A new script object of class "DCI" owned by the VM, on its own snapshot.
   OVSL_Value *createOVSLObject(OVSL_VM *vm) const;

   // Scripts, macros and instances.
   void setTransformationScript(const wchar_t *source);
   void setInstanceFilter(const wchar_t *source);
   StringBuffer expandMacros(const wchar_t *text, size_t maxLength);
   // Null when filtering failed; the caller then keeps the instances it has.
   StringObjectMap<InstanceDiscoveryData> *filterInstanceList(StringMap *instances);
   // Puts the instance key and name into the name, description and user tag
   // where their placeholders stand.
   void expandInstance();
   std::shared_ptr<OVSL_Program> getCompiledTransformationScript() const;

 protected:
   // Tells the owner that a field its lookups select items by changed: the
   // name, status, origin, instance discovery method or data, or template.
   // Called after the field is written.
   void noteLookupChange() const;
   // The lengths that texts from clients and templates are cut to.
   static constexpr size_t NAME_LIMIT = 1024;
   static constexpr size_t DESCRIPTION_LIMIT = 256;
   static constexpr size_t INSTANCE_LIMIT = 1024;
   static constexpr int32_t SNMP_VERSION_NOT_SET = 127;

   explicit DCObject(const std::shared_ptr<DataCollectionOwner> &owner);
   // Null texts are empty.
   DCObject(uint32_t id, const wchar_t *name, int origin, int scheduleType, const wchar_t *pollingInterval, int retentionType,
            const wchar_t *retentionTime, const std::shared_ptr<DataCollectionOwner> &owner, const wchar_t *description = nullptr,
            const wchar_t *systemTag = nullptr);
   // The copy behind clone; run-time state comes along only for a shadow copy.
   DCObject(const DCObject *src, bool shadowCopy);
   // From an exported definition: a new identifier, the definition's fields
   // and every run-time field at its default.
   DCObject(ConfigEntry *config, const std::shared_ptr<DataCollectionOwner> &owner, bool scriptsInV5Syntax, ImportContext *context);
   DCObject(json_t *json, const std::shared_ptr<DataCollectionOwner> &owner, ImportContext *context);
   // getStorageClass for a caller that holds m_mutex.
   DCObjectStorageClass storageClassLocked() const;

   // A select whose one parameter is the item's identifier, prepared in
   // the slot of the load's statement cache on first use; null on failure.
   db_result_t *selectForItem(db_handle_t *hdb, db_statement_t **statements, int slot, const wchar_t *query) const;
   // Where the fields every item kind stores stand in a row of its owner's
   // select, by column position; the members are in the order of the
   // table items select.
   struct StoredColumns
   {
      int id, templateId, templateItemId, name, description, flags, origin, snmpPort, pollingInterval, retentionTime, status, systemTag,
          resourceId, sourceNode, perfTabSettings, transformation, comments, guid, instdMethod, instdData, instdFilter, instance,
          instanceRetentionTime, gracePeriodStart, relatedObject, pollingScheduleType, retentionType, pollingIntervalSrc, retentionTimeSrc,
          snmpVersion, stateFlags, userTag, thresholdsDisableEndTime, snmpContext, snmpAgentName;
   };
   // The source texts are read only for the custom types that use them.
   void readStoredColumns(db_result_t *result, int row, const StoredColumns &columns);
   // Binds the same fields, in the same order, as the first columns of the
   // kind's insert-or-update; its own columns follow. The caller holds
   // m_mutex. An item stores its parsed interval and retention, a table
   // its effective ones.
   void bindStoredColumns(RowBinder &row, int32_t pollingInterval, int32_t retentionTime) const;
   // Read through the load's statement cache, prepared once per load.
   bool loadAccessList(db_handle_t *hdb, db_statement_t **statements);
   // Only items of the "advanced" schedule type read theirs.
   bool loadCustomSchedules(db_handle_t *hdb, db_statement_t **statements);

   // The caller holds m_mutex.
   void updateTimeIntervalsInternal();
   // The fields that creation and re-import take alike; the schedule and
   // retention types of the JSON form are the caller's.
   void importDefinition(ConfigEntry *config, bool scriptsInV5Syntax, ImportContext *context);
   void importDefinition(json_t *json, ImportContext *context);
   // 0, told to the import's log, when the node is not found.
   uint32_t resolveSourceNode(const uuid &guid, bool localManagement, const wchar_t *name, ImportContext *context) const;
   // Only TimescaleDB with per-class tables keeps classes apart; with
   // needTargetOwner, only an item of a data collection target moves.
   void queueStorageClassMigration(DCObjectStorageClass oldClass, bool needTargetOwner) const;
   void setTransformationScriptInternal(const wchar_t *source);
   // Rate limited by "DataCollection.ScriptErrorReportInterval".
   void reportTransformationError(const wchar_t *errorText, const String &logText);
   // Runs the transformation VM on its one parameter with m_mutex (which
   // the caller holds) released meanwhile; a failed run is reported and false.
   bool runTransformationVM(OVSL_VM *vm, OVSL_Value *parameter);
   // Whether a value of that time (ms) goes through the thresholds: recent
   // enough and not while they are suspended.
   bool isThresholdCheckDue(int64_t ms) const;
   // A suspension that has run out ends, saved with the owner.
   void endThresholdSuspension(const std::shared_ptr<DataCollectionOwner> &owner);
   // Spreads the first polls of a start-up over half of each interval.
   void delayFirstPoll();
   // Fields 0 to 5 of a last-values record: owner, identifier, name, flags,
   // description and origin. The caller holds m_mutex.
   void fillSummaryIdentity(OVCPMessage *msg, uint32_t baseId) const;
   // What an item kind shows beside its value; kinds without units, anomaly
   // detection or mapping tables keep the defaults.
   struct LastValueDisplay
   {
      const wchar_t *unitName = L"";
      int32_t multiplier = 0;
      bool anomalyDetected = false;
      uint32_t mappingTableId = 0;
   };
   // Fields 9 to 21 of a last-values record: status, kind, errors, template
   // item, display, comments and tags. The caller holds m_mutex.
   void fillSummaryState(OVCPMessage *msg, uint32_t baseId, const LastValueDisplay &display) const;
   // The members of the JSON last-value report; dataType DCI_DATA_TYPE_NULL
   // and timestamp 0 when there is no value. threshold: the selected
   // threshold's JSON form, null when none. The caller holds m_mutex.
   void writeLastValueMembers(JsonTextWriter &out, int dataType, const wchar_t *value, int64_t timestamp, const LastValueDisplay &display,
                              const json_t *threshold) const;
   void fillDescriptor(DCObjectInfo *info) const;

   uint32_t m_id;
   uuid m_guid;
   std::weak_ptr<DataCollectionOwner> m_owner;
   uint32_t m_ownerId;
   SharedString m_name;
   SharedString m_description;
   SharedString m_systemTag;
   SharedString m_userTag;
   int64_t m_lastValueTimestamp = 0;
   int64_t m_lastPollTime = 0;
   time_t m_pollingDeferredUntil = 0;
   int32_t m_pollingInterval = 0;
   int32_t m_retentionTime = 0;
   String m_pollingIntervalSrc;
   String m_retentionTimeSrc;
   uint8_t m_pollingScheduleType = DCI_SCHEDULE_DEFAULT;
   uint8_t m_retentionType = DCI_RETENTION_DEFAULT;
   uint8_t m_origin = DCI_ORIGIN_INTERNAL;
   // Read without m_mutex by getStatus and getFlags.
   Relaxed<uint8_t> m_status = ITEM_STATUS_NOT_SUPPORTED;
   bool m_busy = false;
   bool m_scheduledForDeletion = false;
   Relaxed<uint32_t> m_flags = 0;
   uint32_t m_stateFlags = 0;
   uint32_t m_templateId = 0;
   uint32_t m_templateItemId = 0;
   mutable LightRecursiveMutex m_mutex;
   std::unique_ptr<StringList> m_schedules;
   time_t m_lastCheck = 0;
   uint32_t m_errorCount = 0;
   uint8_t m_lastCollectionError = DCE_SUCCESS;
   uint32_t m_resourceId = 0;
   uint32_t m_sourceNode = 0;
   uint16_t m_snmpPort = 0;
   int32_t m_snmpVersion = SNMP_VERSION_NOT_SET;
   SharedString m_snmpContext;
   SharedString m_snmpAgentName;
   SharedString m_perfTabSettings;
   SharedString m_transformationScriptSource;
   std::shared_ptr<OVSL_Program> m_compiledTransformationScript;
   int64_t m_lastScriptErrorReport = 0;
   SharedString m_comments;
   bool m_forcePollRequested = false;
   int32_t m_forcePollSessionId = -1;
   uint16_t m_instanceDiscoveryMethod = IDM_NONE;
   SharedString m_instanceDiscoveryData;
   SharedString m_instanceFilterSource;
   std::shared_ptr<OVSL_Program> m_compiledInstanceFilter;
   SharedString m_instanceName;
   IntegerArray<uint32_t> m_accessList;
   time_t m_instanceGracePeriodStart = 0;
   int32_t m_instanceRetentionTime = -1;
   time_t m_startTime = 0;
   time_t m_thresholdDisableEndTime = 0;
   uint32_t m_relatedObject = 0;

 private:
   void setTimeSettingType(uint8_t *type, String *source, int newType);
   void setTimeSettingText(String *source, const wchar_t *text);
   bool tryLockForPolling() const;
   bool isForcePollAllowed();
   bool isDueBySchedules(time_t now);
   bool isDueByInterval(time_t now) const;
   int32_t parseRetentionTime(const wchar_t *expanded) const;
   int32_t parsePollingInterval(const wchar_t *expanded) const;
   String expandTimeText(const String &text) const;
   // The result of a "%{script:...}" macro in text.
   StringBuffer runMacroScript(const wchar_t *text, const wchar_t *scriptName);
};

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
   uint32_t updateFromJSON(json_t *json, bool isNew) override;
   const char *refusedJsonMember(json_t *json, bool isNew) const override;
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
   // state stays. False when the item has no threshold of that identifier.
   bool updateThresholdFromJson(uint32_t thresholdId, json_t *changes);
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
   void bindItemColumns(db_statement_t *statement) const;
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
