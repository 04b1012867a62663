// Data collection objects: a DCObject is one metric that an owner (a
// template or a data collection target) collects, the base of items
// (DCItem, ovcore-datacoll-item.h) and tables (DCTable,
// ovcore-datacoll-table.h). The base holds what does not depend on the kind
// of value: identity, owner link, texts, origin, status, schedule and
// retention, the transformation and instance filter scripts, instance
// discovery settings, the access list and the state the collector uses to
// decide when to poll; it stores its custom schedules and access list,
// exchanges these common fields with clients, in messages and in JSON, and
// takes them from exported definitions (XML or JSON) and template items.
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
#include <optional>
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
template <typename Item> class JsonMembers;

// The member of a JSON definition an item refused (null: none) and what
// the refusal says beyond its value (null: nothing more).
struct RefusedJsonMember
{
   const char *member = nullptr;
   const char *reason = nullptr;
};
// The steps that take the members of a checked JSON update, in order.
using JsonDefinitionSteps = std::vector<std::function<void()>>;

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
   // A digest of what every row the item's save writes is made from, as it
   // is now: rows written differently always differ in it. None for a kind
   // that keeps none, whose rows every save writes.
   virtual std::optional<uint64_t> storedRowsDigest() const { return std::nullopt; }
   // Whether a save that would write the rows of the digest finds them
   // written by the item's last committed save.
   bool storedRowsCommittedAs(uint64_t digest) const;
   // The save that wrote the rows of the digest committed.
   void rememberCommittedRows(uint64_t digest);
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
   // A partial update: absent members stay. All or nothing: the first
   // member the item cannot take (of the wrong type, a code outside its
   // table, a new item's missing name) gives RCC_INVALID_ARGUMENT, goes
   // into refused (may be null) and nothing changes.
   virtual uint32_t updateFromJSON(json_t *json, bool isNew, RefusedJsonMember *refused = nullptr);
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

   // Reads an update into the steps that take its members, each kind's
   // after its base's; the first member the kind cannot take is refused.
   virtual RefusedJsonMember readJsonMembers(json_t *json, bool isNew, JsonDefinitionSteps *steps);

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
   // The schedules and the access list that saveToDatabase writes, mixed
   // into the digest as the item holds them. The caller holds m_mutex.
   uint64_t sideRowsDigest(uint64_t digest) const;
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
   // Of the rows the last committed save wrote; guarded by m_mutex.
   std::optional<uint64_t> m_committedRowsDigest;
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
   // Every member of the common part that an update reads, with its rule.
   static const JsonMembers<DCObject> &jsonMembers();
};
