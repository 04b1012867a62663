// An object that collects data itself: it gets per-object data tables when
// it is inserted and is what the lookups of data collection targets find.
// Its own settings are the node that runs its web service requests and the
// geo areas its location is checked against; clients read and change them
// in the object message, and a deleted proxy node is forgotten. A change of
// its instance discovery items makes the next instance discovery poll due.
// That poll turns each prototype into one item per instance its source
// lists (new instances get a copy of the prototype, vanished ones are
// disabled for a grace period and then deleted); a push prototype makes the
// item of a pushed name its pattern matches.
// It can be put into maintenance: entering records who did it and why and
// announces it with an event, leaving restores the state saved on entry;
// either is a logged no-op when the target already is in that mode.
// Deleting it removes its rows at once and its collected data once the
// values queued for it are written.
//
// It answers the metrics that need no device protocol: internal metrics and
// tables (server modules first), library scripts, and web services read
// through an agent acting as proxy; clients read the same sources with the
// access rights of the origin. Its settings row is `dc_targets`, written only
// when they changed. Agents that collect and cache values for it as proxy
// learn its items from it, and it keeps the load its SNMP items put on a
// proxy.
//
// Templates copy their items onto it: a copy names the template and its
// item, follows every later apply unless it carries TEMPLATE_OVERRIDE, and
// goes (or stays as the target's own) when its item or template goes. Its
// configuration poll runs the templates' and containers' filters for it:
// templates are applied and removed (after a grace period, through a
// scheduled task), and it is bound into and out of containers.
//
// Clients ask it about its items: last values, the items with active
// thresholds, tooltip and overview values, the performance tab and
// searches, each for a user who may read only some of them.
//
// Thread-safety: as NetObj; the settings and the pending flag are guarded by
// the object's mutex, the script error report times by a lock of their own.
#pragma once

#include "ovcore-datacoll-error.h"
#include "ovcore-datacoll-owner.h"
#include "ovcore-datacoll-target-state.h"
#include "ovcore-objects-pollable.h"

#include <ovstrlist.h>
#include <ovstrmap.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class AgentConnection;
class DCItem;
class DCTable;
class DCObjectInfo;
class InetAddress;
class InstanceDiscoveryData;
class JsonTextWriter;
class Interface;
class NetworkService;
struct PoolCall;
class Node;
class SNMP_PDU;
class SNMP_SecurityContext;
struct ScheduledTaskParameters;
class Template;
class NetworkMapObjectList;
class OVSL_Value;
class SearchQuery;
class StringList;
class StringMap;
class SummaryTable;
class Table;
class Timestamp;
struct ProxyInfo;
struct ProxyRoles;
template <class T> class StringObjectMap;

// Change bit: the target's own settings (web service proxy, geo areas).
#define CHANGE_DC_TARGET 0x00020000u

// How the target's location is checked against its geo areas.
#define GEOLOCATION_NO_CONTROL 0
#define GEOLOCATION_RESTRICTED_AREAS 1
#define GEOLOCATION_ALLOWED_AREAS 2

// Object flag: no configuration or instance discovery polls.
#define DCF_DISABLE_CONF_POLL 0x00000002u
// Runtime flags (beside the poll flags of ovcore-objects-pollable.h): the
// configuration poll has passed, which instance discovery waits for; a new
// object waits for its first configuration poll.
#define ODF_CONFIGURATION_POLL_PASSED 0x0004u
#define ODF_NEW_OBJECT 0x0100u

// Runtime flags: per-object data tables found at load.
#define ODF_HAS_IDATA_V5_TABLE 0x0010u
#define ODF_HAS_TDATA_V5_TABLE 0x0020u
#define ODF_HAS_IDATA_1H_TABLE 0x0040u
#define ODF_HAS_IDATA_1D_TABLE 0x0080u

class DataCollectionTarget : public DataCollectionOwner, public Pollable
{
 public:
   // pollTypes: the POLL_TYPE_* bits of the subclass; every target also
   // takes the instance discovery poll. The named form is for new objects.
   explicit DataCollectionTarget(uint32_t pollTypes);
   DataCollectionTarget(const wchar_t *name, uint32_t pollTypes);

   bool isDataCollectionTarget() const override { return true; }
   bool isEventSource() const override { return true; }
   virtual bool isDataCollectionDisabled() const { return false; }
   // Marks the due items busy and queues them on the collector's pool; the
   // requests that need no serialization go into batch, for the caller to
   // queue.
   void queueItemsForPolling(std::vector<PoolCall> *batch);
   // Where every value of an item enters, polled or pushed; value is for
   // single-value items, tableValue for table items. True when the value
   // was accepted or passed over (disabled item, repeated timestamp).
   bool processNewDCValue(const std::shared_ptr<DCObject> &item, Timestamp timestamp, const wchar_t *value,
                          const std::shared_ptr<Table> &tableValue, bool allowPastDataPoints);
   // A value an agent collected for one of the target's single-value
   // items and sent later: DCItem::processCollectedValue, with a refused
   // value and a status change handled as processNewDCValue handles them.
   // self: this target as the caller holds it.
   bool processCollectedItemValue(DCItem &item, const std::shared_ptr<DataCollectionOwner> &self, Timestamp timestamp, const wchar_t *value,
                                  const char *utf8Value);
   // The node that collects the item's values; 0 is the target itself.
   virtual uint32_t getEffectiveSourceNode(DCObject *item);

   // Adds the items the proxy's agent collects and caches for this target
   // to the configuration being built: here the agent items that name the
   // proxy as source node; nothing while the target is unmanaged or
   // unreachable.
   virtual void collectProxyInfo(ProxyInfo *info);
   // For the walks of the object indexes: info is the ProxyInfo.
   static EnumerationCallbackResult collectProxyInfoCallback(NetObj *object, void *info);
   // What Modbus items read when the metric name does not say; targets
   // without Modbus answer 0.
   virtual uint16_t getModbusTcpPort() const { return 0; }
   virtual uint16_t getModbusUnitId() const { return 0; }
   // The node that talks to the target's device on its behalf (a chassis's
   // controller, a sensor's gateway); 0 for targets without one.
   virtual uint32_t getCollectorNodeId() const { return 0; }
   // Estimated SNMP requests per hour that the items put on a proxy.
   double getProxyLoadFactor() const { return m_proxyLoadFactor.load(); }
   // Adds the target's SNMP address and credentials to the configuration
   // being built, for the proxy to reach it; nothing for targets that have
   // no SNMP settings of their own.
   virtual void addAsProxySnmpTarget(ProxyInfo *info) const {}

   // The state of the device protocols, which only a node carries: why
   // items of the origin cannot reach their device through this target now
   // (null when they can, and for targets other than nodes).
   virtual const wchar_t *getUnreachableReason(int origin) const { return nullptr; }
   // Whether this target's agent may cache the values of an item of the
   // origin it collects (namedSnmpAgent: the item names an SNMP agent of
   // its own); the items of targets other than nodes are never cached.
   virtual bool canCacheOnAgent(int origin, bool namedSnmpAgent) const { return false; }
   // The target's own agent cache mode; AGENT_CACHE_DEFAULT (0) takes the
   // server's default.
   virtual int16_t getAgentCacheModeSetting() const { return 0; }

   // What the trap receiver asks of the device a trap came from, which only
   // a node answers. The context a trap is decoded and checked with, a copy
   // for the caller; null decodes as from an unknown sender.
   virtual SNMP_SecurityContext *getSnmpTrapSecurityContext() const { return nullptr; }
   // Copies of the contexts of the device's additional SNMP agents, in list order.
   virtual std::vector<std::unique_ptr<SNMP_SecurityContext>> getAdditionalSnmpSecurityContexts() const;
   // A trap refused for its credentials (reason: a TrapCredentialCheckResult).
   virtual void reportSnmpTrapAuthFailure(int reason, const SNMP_PDU &pdu, const InetAddress &source) {}
   // One more trap received from the device.
   virtual void incSnmpTrapCount() {}
   // False while the device is in trap flood state.
   virtual bool checkTrapShouldBeProcessed() { return true; }
   // The code page of the device's SNMP texts; empty takes the server's.
   virtual std::string getSnmpCodepage() const { return std::string(); }
   // Offers the trap to the modules' trap hooks; true when one took it.
   virtual bool offerSnmpTrapToModules(SNMP_PDU *pdu) { return false; }

   void onObjectDelete(const NetObj &object) override;
   void onInstanceDiscoveryChange() override;
   // While set, the next instance discovery poll runs whatever its interval.
   bool isInstanceDiscoveryPending() const;

   // Instance discovery. The due check runs on the poll manager's thread;
   // the poll holds the poller mutex and sends its progress to the session
   // that forced it (none for a scheduled poll).
   bool lockForInstanceDiscoveryPoll() override;
   void instanceDiscoveryPoll(PollerInfo *poller, ClientSession *session, uint32_t requestId) override;
   void doInstanceDiscovery(uint32_t requestId);
   // Instance key to instance name, new for the caller; null when the list
   // cannot be read (as opposed to an empty one). Targets of this class have
   // no instances.
   virtual StringMap *getInstanceList(DCObject *prototype);
   // The list read through the prototype's source node, or from the target
   // itself for the methods it can answer without one.
   StringMap *getInstanceListFromSourceNodeOrSelf(DCObject *prototype);
   // Whether the source node lends its protocols to this target's instance
   // discovery: when it trusts the target.
   virtual bool isTrustedBySourceNode(const NetObj &sourceNode) const;
   // "table:column", the separator being the last ':' after the last ')';
   // both buffers hold 256 characters.
   static void parseInstanceDiscoveryTableName(const wchar_t *definition, wchar_t *tableName, wchar_t *columnName);
   // Reconciles the prototype's instance items with the instances found;
   // the entries matched are taken out of the map. True when items were
   // created, changed or deleted.
   bool updateInstances(DCObject *prototype, StringObjectMap<InstanceDiscoveryData> *instances, uint32_t requestId);
   // For a pushed name that no item has: the items the push prototypes whose
   // pattern matches it make, and the one of them named so, or null.
   std::shared_ptr<DCObject> createPushDciInstance(const wchar_t *name);

   uint32_t getWebServiceProxy() const;
   int32_t getGeoLocationControlMode() const;
   IntegerArray<uint32_t> getGeoAreas() const;
   bool isGeoAreaReferenced(uint32_t areaId) const;
   // Removes the first occurrence only.
   void removeGeoArea(uint32_t areaId);
   // A reported position: kept when newer than the current one, and checked
   // against the geo areas by the control mode. The caller holds m_mutex.
   void updateGeoLocation(const GeoLocation &location);

   // Queries of clients, the web interface, business checks and the
   // server's statistics on the items, each walking the item list in list
   // order under its read lock, so never called with its write lock held.
   // The three lookups of one item check no access: their callers decide.
   // Client result codes (ovrcc.h).
   uint32_t getDciLastValue(uint32_t itemId, OVCPMessage *msg);
   uint32_t getTableLastValue(uint32_t itemId, OVCPMessage *msg);
   // 0 (normal) when there is no such item.
   int getDciThresholdSeverity(uint32_t itemId);
   // The items with chart settings that yield values now, each with the
   // template item that its template item came from; the JSON form adds
   // an entry per item to the caller's array.
   void getPerfTabDCIList(OVCPMessage *msg, uint32_t userId);
   void getPerfTabDCIList(json_t *array, uint32_t userId);
   // The target's identifier at baseId, the count at baseId + 1, then the
   // records of the single-value items with active thresholds; answers the
   // field identifier after the last record.
   uint32_t getThresholdSummary(OVCPMessage *msg, uint32_t baseId, uint32_t userId);
   // The records of single-value items shown in tooltips from *fieldId on,
   // which advances past each; no count.
   void getTooltipLastValues(OVCPMessage *msg, uint32_t userId, uint32_t *fieldId);
   // The records of the items of both kinds that pass the tests from
   // VID_LIST_BASE on, then their count; the JSON form appends each one's
   // JSON report to values, when the filter (if any) accepts the item.
   uint32_t getDataCollectionSummary(OVCPMessage *msg, bool objectTooltipOnly, bool overviewOnly, bool includeNoValueObjects,
                                     uint32_t userId) override;
   uint32_t getDataCollectionSummary(json_t *values, bool objectTooltipOnly, bool overviewOnly, bool includeNoValueObjects, uint32_t userId,
                                     std::function<bool(DCObject *)> filter) override;
   // The same JSON reports written as elements of an array the caller opened.
   void writeDataCollectionSummary(JsonTextWriter &values, bool objectTooltipOnly, bool overviewOnly, bool includeNoValueObjects,
                                   uint32_t userId);
   // Appends the items the user may see that the query accepts.
   void findDcis(const SearchQuery &query, uint32_t userId, SharedObjectArray<DCObject> *result);
   // Of the single-value items' caches, in bytes.
   uint64_t getCacheMemoryUsage() const;

   // Deletes (removeDCI) or unbinds the target's copies of the source's items.
   virtual void onTemplateRemove(const std::shared_ptr<DataCollectionOwner> &source, bool removeDCI);

   // Template application, called with neither item list locked: a new
   // copy's ids are taken while this target's list is not held.
   //
   // Creates or updates the copy of one template item; false when a new
   // copy is refused.
   bool applyTemplateItem(uint32_t templateId, DCObject *templateItem);
   // Deletes the copies whose template item is not listed; a copy with
   // TEMPLATE_OVERRIDE stays as the target's own.
   void cleanDeletedTemplateItems(uint32_t templateId, const IntegerArray<uint32_t> &templateItemIds);
   // Unbinds the template now and has its copies deleted; the progress
   // message goes to pollObject's running poll.
   void removeTemplate(Template *t, NetObj *pollObject);
   // The handler of "DataCollection.RemoveTemplate": the task's object is the
   // target, its data the template's GUID.
   static void removeTemplate(const std::shared_ptr<ScheduledTaskParameters> &parameters);
   // Removes now, or after "DataCollection.TemplateRemovalGracePeriod" days
   // through a one-time task, once for a template and target.
   void scheduleTemplateRemoval(Template *t, NetObj *pollObject);
   // False when no removal of the template from this target was scheduled.
   bool cancelTemplateRemoval(const Template &t);
   // The templates' automatic apply and remove rules for this target, and
   // the containers' automatic binding; both only while
   // "Objects.AutobindOnConfigurationPoll" is on.
   void applyTemplates();
   void updateContainerMembership();
   // The templates above the target that trust it (and that the VM's
   // security context lets the script read), as a new script array.
   OVSL_Array *getTemplatesForOVSL(OVSL_VM *vm);

 protected:
   // For subclasses that take it from a creation request.
   void setWebServiceProxy(uint32_t proxyId) { m_webServiceProxy = proxyId; }
   // The frame of a poll (BeginObjectPoll and EndObjectPoll for the target).
   bool beginPoll(PollState &state, PollerInfo *poller, ClientSession *session, uint32_t requestId, int64_t *startTime)
   {
      return BeginObjectPoll(*this, *this, state, poller, session, requestId, startTime);
   }
   void endPoll(PollState &state, int64_t startTime) { EndObjectPoll(*this, *this, state, startTime); }

 public:
   // Loads the last values of every item from the database.
   void updateDciCache();
   // The item's cache follows its required size, loading history if needed.
   void updateDCItemCacheSize(uint32_t itemId);
   // Reads the item's cache from the database again, as after recalculation.
   void reloadDCItemCache(uint32_t itemId);
   // Values of the target older than its per-object data table.
   bool hasV5DataTable() const { return (m_runtimeFlags & ODF_HAS_IDATA_V5_TABLE) != 0; }
   bool hasV5TableDataTable() const { return (m_runtimeFlags & ODF_HAS_TDATA_V5_TABLE) != 0; }
   // The hourly (true) or daily aggregate table; ensuring creates it when
   // missing, and a failed creation is tried again at the next call.
   bool hasAggregateTable(bool hourly) const { return (m_runtimeFlags & (hourly ? ODF_HAS_IDATA_1H_TABLE : ODF_HAS_IDATA_1D_TABLE)) != 0; }
   bool ensureAggregateTable(db_handle_t *hdb, bool hourly);
   // One pass of the housekeeper over the target's stored values: those
   // past their item's retention, those of deleted items and the expired
   // old-layout rows; throttle false stops it after the item statement.
   void cleanDCIData(db_handle_t *hdb, const std::function<bool()> &throttle);
   // Lowers each storage class's entry (classes 1 to 5 at 0 to 4, 0 for
   // none seen) to the earliest cutoff, in seconds, of the target's items
   // with a retention of their own.
   void calculateDciCutoffTimes(time_t *itemCutoffs, time_t *tableCutoffs) const;
   // The deleted items' rows of dci_delete_list, replaced or read back.
   bool saveDCIListForCleanup(db_handle_t *hdb);
   void loadDCIListForCleanup(db_handle_t *hdb, db_statement_t **preparedStatements);
   // Drops the target's old-layout item (tableData false) or table data
   // table and forgets it; reason goes into the log. False when the drop fails.
   bool deleteV5DataTable(db_handle_t *hdb, bool tableData, const wchar_t *reason);
   void enterMaintenanceMode(uint32_t userId, const wchar_t *comments) override;
   void leaveMaintenanceMode(uint32_t userId) override;
   bool isMaintenanceApplicable() const override { return true; }

   // The worst status code its status-relevant items read, 5 when none.
   int getAdditionalMostCriticalStatus(StringBuffer *explanation) override;
   void fillMessageLocked(OVCPMessage *msg, uint32_t userId) override;
   // Adds the last values of the items shown in the object overview and tooltip.
   void fillMessageUnlockedEssential(OVCPMessage *msg, uint32_t userId) override;
   uint32_t modifyFromMessageInternal(const OVCPMessage &msg, ClientSession *session) override;
   // The target's rows now; its collected data once the values queued for
   // it are written.
   bool deleteFromDatabase(db_handle_t *hdb) override;

   // Persistence of the target's own row; the subclass's load calls it after
   // its common part. The load also notes which per-object tables of older
   // layouts and of aggregates exist (runtime flags below), and loads the
   // items with their thresholds.
   bool saveToDatabase(db_handle_t *hdb) override;
   bool loadFromDatabase(db_handle_t *hdb, uint32_t id, db_statement_t **preparedStatements) override;
   void onDataCollectionLoad() override;
   void onDataCollectionChange() override;

   // Metric sources; sizes in characters, results are collection codes.
   // buffer must hold at least 64 characters for internal metrics.
   virtual DataCollectionError getInternalMetric(const wchar_t *name, wchar_t *buffer, size_t size);
   virtual DataCollectionError getInternalTable(const wchar_t *name, std::shared_ptr<Table> *result);
   // Device origins that a target reads itself (a sensor Modbus, a resource
   // its cloud connector, traffic observation its connector or a node the
   // observation point it hosts); NOT_SUPPORTED for any other origin.
   virtual DataCollectionError getMetricFromOwnSource(int origin, const wchar_t *name, wchar_t *buffer, size_t size)
   {
      return DCE_NOT_SUPPORTED;
   }
   virtual DataCollectionError getTableFromOwnSource(int origin, const wchar_t *name, std::shared_ptr<Table> *table)
   {
      return DCE_NOT_SUPPORTED;
   }
   // An item of a device origin collected on this target: a node reads it
   // over the item's protocol with the item's settings; any other target
   // answers from its own source.
   virtual DataCollectionError collectDeviceMetric(DCItem &item, const wchar_t *name, wchar_t *buffer, size_t size);
   virtual DataCollectionError collectDeviceTable(DCTable &item, const wchar_t *name, std::shared_ptr<Table> *table);
   // Reads from the target's own agent, for instance discovery through it;
   // NOT_SUPPORTED for targets without one.
   virtual DataCollectionError getListFromAgent(const wchar_t *name, StringList **list) { return DCE_NOT_SUPPORTED; }
   virtual DataCollectionError getTableFromAgent(const wchar_t *name, std::shared_ptr<Table> *table) { return DCE_NOT_SUPPORTED; }
   // For a target that stands for a group of nodes (a cluster), an item's
   // value aggregated over the members (buffer of DCI_VALUE_BUFFER_SIZE
   // characters); NOT_SUPPORTED for any other target.
   virtual DataCollectionError collectAggregatedData(const DCItem &item, wchar_t *buffer) { return DCE_NOT_SUPPORTED; }
   virtual DataCollectionError collectAggregatedData(const DCTable &item, std::shared_ptr<Table> *result) { return DCE_NOT_SUPPORTED; }
   // The child named (or numbered) by the metric's first argument.
   std::shared_ptr<NetObj> objectFromParameter(const wchar_t *name) const;
   // "script", "script(args)" or "script.entry(args)"; targetObject becomes
   // the script's "$targetObject" when given.
   DataCollectionError getMetricFromScript(const wchar_t *name, wchar_t *buffer, size_t size, DataCollectionTarget *targetObject,
                                           const std::shared_ptr<DCObjectInfo> &descriptor);
   DataCollectionError getTableFromScript(const wchar_t *name, std::shared_ptr<Table> *result, DataCollectionTarget *targetObject,
                                          const std::shared_ptr<DCObjectInfo> &descriptor);
   // The map is new for the caller; null unless the result is SUCCESS.
   DataCollectionError getStringMapFromScript(const wchar_t *name, StringMap **result, DataCollectionTarget *targetObject);
   // "definition(args):path". requestType 0 reads one value into buffer,
   // 1 adds the values at the path to list.
   DataCollectionError queryWebService(const wchar_t *name, int requestType, wchar_t *buffer, size_t size, StringList *list);
   DataCollectionError getMetricFromWebService(const wchar_t *name, wchar_t *buffer, size_t size);
   // The list is new for the caller; null unless the result is SUCCESS.
   DataCollectionError getListFromWebService(const wchar_t *name, StringList **list);
   // The node that runs this target's web service requests.
   uint32_t getEffectiveWebServiceProxy();
   // A connection to this target's agent acting as web service proxy;
   // empty for targets without an agent.
   virtual std::shared_ptr<AgentConnection> acquireWebServiceProxyConnection() { return nullptr; }
   // A connection to this target's agent acting as SNMP proxy; empty for
   // targets without an agent.
   virtual std::shared_ptr<AgentConnection> acquireSnmpProxyConnection() { return nullptr; }

   // Ad-hoc reads on a client's behalf: client result codes (ovrcc.h).
   virtual uint32_t getMetricForClient(int origin, uint32_t userId, const wchar_t *name, wchar_t *buffer, size_t size);
   virtual uint32_t getListForClient(int origin, uint32_t userId, const wchar_t *name, StringList **list);
   virtual uint32_t getTableForClient(int origin, uint32_t userId, const wchar_t *name, std::shared_ptr<Table> *table);

   // Recomputes every item's polling interval and retention from its texts.
   void updateDataCollectionTimeIntervals();
   // Notes a deleted single-value or table item whose collected values are
   // still to be removed; an item noted twice is logged as an inconsistency.
   void scheduleItemDataCleanup(uint32_t dciId);
   void scheduleTableDataCleanup(uint32_t dciId);

   // The objects and links this target talks through; subclasses that have
   // any override the populating step.
   std::shared_ptr<NetworkMapObjectList> buildInternalCommunicationTopology();
   virtual void populateInternalCommunicationTopologyMap(NetworkMapObjectList *list, uint32_t rootObjectId, bool includeEndNodes,
                                                         bool includeIPv6);

   // Adds this target's rows of a summary table to result: copied from the
   // named table items in table mode, else filled from the last values (or
   // aggregates) of the matching single-value items the user may read.
   void getDciValuesSummary(SummaryTable *table, Table *result, uint32_t userId);

 protected:
   // One item's element and extra-data records; primaryProxyId is the
   // primary proxy when the receiving agent is the item's backup proxy.
   void addProxyDataCollectionElement(ProxyInfo *info, const DCObject *item, uint32_t primaryProxyId);
   // For objects collected through a node: the item's own source node,
   // else 0 for the origins that need no device, else collectingNode.
   static uint32_t sourceNodeOrCollector(DCObject *item, uint32_t collectingNode);
   // Adds, in list order, the enabled items with a value of their own and
   // the agent cache mode on that the roles give the agent: SNMP and Modbus
   // items without a source node when it is that proxy (a backup proxy
   // gets the primary's id), and agent items that name it as source node.
   // snmpTarget becomes an SNMP target when SNMP items went.
   void addProxyItems(ProxyInfo *info, const ProxyRoles &roles, const DataCollectionTarget *snmpTarget);
   // Instance lists, new for the caller, from what a source gave: a table's
   // rows keyed by their instance string and named by the column's text
   // (the key where there is none), or a list's elements but null ones,
   // each its own name.
   static StringMap *instancesFromTable(const Table &table, const wchar_t *columnName);
   static StringMap *instancesFromList(const StringList &list);

 private:
   // The tail of both value entries: a refused value counts as the item's
   // error, and a status change reaches the target's status.
   bool completeNewValue(DCObject &item, DataCollectionError result, bool updateStatus);
   void getTableDciValuesSummary(SummaryTable *table, Table *result, uint32_t userId);
   void getItemDciValuesSummary(SummaryTable *table, Table *result, uint32_t userId);

   // The statements that remove the collected data of the layout in use.
   std::vector<String> collectedDataRemoval() const;

   // A VM that ran the script successfully (the caller's), or null;
   // vmCreated tells a failed run from a script that could not be started.
   OVSL_VM *runDataCollectionScript(const wchar_t *name, DataCollectionTarget *targetObject,
                                    const std::shared_ptr<DCObjectInfo> &descriptor, bool *vmCreated);
   // Runs the script and gives its result to read, whose code it returns; a
   // script that did not run successfully gives its failure's code.
   DataCollectionError readScriptResult(const wchar_t *name, DataCollectionTarget *targetObject,
                                        const std::shared_ptr<DCObjectInfo> &descriptor,
                                        const std::function<DataCollectionError(OVSL_Value *)> &read);
   // At most one report per DataCollection.ScriptErrorReportInterval and
   // metric name; the report names the script.
   void reportScriptErrorLimited(const wchar_t *metricName, const wchar_t *scriptName, const wchar_t *errorText);

   // A copy of the prototype for one instance, added to the target unless it
   // has an item of that instance already; called with the item list not
   // locked, since the copy's ids are taken first.
   void createInstanceDCObject(DCObject *prototype, const wchar_t *key, const InstanceDiscoveryData &instance);
   // Whether one of the items stands for the instance of the key.
   static bool HasInstanceItem(const SharedObjectArray<DCObject> &instanceItems, const wchar_t *key);
   // The items the prototype's discovery made; the caller holds the item
   // list lock.
   SharedObjectArray<DCObject> getInstanceItems(uint32_t prototypeId) const;

   void calculateProxyLoad();

   void collectRetentions(std::vector<std::pair<uint32_t, int32_t>> *items, std::vector<std::pair<uint32_t, int32_t>> *tables) const;
   // kind: "" or "table ", for the warning about an item noted twice.
   void addToDeleteList(IntegerArray<uint32_t> *list, uint32_t dciId, const wchar_t *kind);
   void forgetDeletedItems(IntegerArray<uint32_t> *list, const IntegerArray<uint32_t> &deleted);
   bool runCleanupStatement(db_handle_t *hdb, const String &statement, bool interlock);
   void expireV5Data(db_handle_t *hdb, bool tableData, const std::vector<std::pair<uint32_t, int32_t>> &retained);
   bool hasItemsWithoutRetention(bool tableData) const;

   void queueStatusPollAfterMaintenance();
   void forEachEnabledItem(const std::function<void(DCObject &)> &action);
   void forEachChildObject(const std::function<void(NetObj &)> &action);

   void checkRestrictedAreas(const GeoLocation &location);
   void checkAllowedAreas(const GeoLocation &location);

   Mutex m_scriptErrorReportsLock;
   std::map<std::wstring, time_t> m_scriptErrorReports;

   int32_t m_geoLocationControlMode = GEOLOCATION_NO_CONTROL;
   IntegerArray<uint32_t> m_geoAreas{16, 16};
   // Whether the last position broke the control mode's rule; not stored,
   // so each load starts clear.
   bool m_geoLocationRestrictionsViolated = false;
   bool m_instanceDiscoveryPending = false;
   uint32_t m_webServiceProxy = 0;
   std::atomic<double> m_proxyLoadFactor{0};
   // Guarded by m_mutex.
   IntegerArray<uint32_t> m_deletedItems;
   IntegerArray<uint32_t> m_deletedTables;
   // Counts the changes of both lists; the count at the last committed save
   // of their rows, none before the first. Guarded by m_mutex.
   uint64_t m_deleteListChanges = 0;
   std::optional<uint64_t> m_committedDeleteListChanges;
};

struct WebServiceDefinition;

// A definition's URL with the object's macros and the positional arguments expanded, each argument
// percent-encoded: text from an instance name or a script must not move the request (and the
// definition's credentials) to another path or host.
String ExpandWebServiceUrl(const WebServiceDefinition &definition, const std::shared_ptr<NetObj> &object, const StringList &arguments);
// The definition's headers with their values expanded the same way, without line breaks, which
// would start a header (or a body) of their own in the agent's request.
StringMap ExpandWebServiceHeaders(const WebServiceDefinition &definition, const std::shared_ptr<NetObj> &object, const StringList &arguments);
