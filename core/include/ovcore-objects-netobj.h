// The server object: the base of every monitored object (nodes, subnets,
// zones, templates, dashboards, business services, ...). On the identity,
// links and custom attributes of NObject it adds what all server objects
// share: status and its calculation settings, flags and state, comments,
// location, maintenance bookkeeping, dashboards, URLs, trusted objects,
// responsible users, the port stop list, the access list and the data that
// server modules attach. Every change goes through setModified, whose bits
// tell the syncer what to save and whose notification reaches the clients.
//
// Ownership: objects live only in shared pointers (the indexes, parents and
// children hold them); handing an object out takes a reference from its weak
// self-reference, which throws std::bad_weak_ptr for an object not so owned.
//
// Thread-safety: m_mutex (recursive) guards the members without a lock of
// their own; module data, responsible users, the port stop list and the
// access list have their own. Lock order, on top of NObject's (its list locks
// are leaves; work on a list's objects runs on a copy taken under the lock):
// an object's customAttributeLock, then its m_mutex, then the client session
// registry's read lock. No list or attribute lock is taken while m_mutex is
// held, and deleteObject, destroy, linkObjects and unlinkObjects call into
// other objects holding no lock at all.
//
// Invariants: once m_isDeleteInitiated is set no link is added; m_isDeleted
// is set only by deleteObject, after every link is gone.
#pragma once

#include "ovcore-objects-access-list.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-changes.h"
#include "ovcore-objects-classes.h"
#include "ovcore-objects-status.h"
#include "ovcore-objects-stored-child-ids.h"
#include "ovcore-objects-url.h"

#include <ovarray.h>
#include <ovgeolocation.h>
#include <ovhash.h>
#include <ovinetaddr.h>
#include <ovmutex.h>
#include <ovpostaladdr.h>
#include <ovsharedstring.h>
#include <ovsrv-nobject.h>
#include <ovstrmap.h>
#include <ovtimezone.h>
#include <ovuuid.h>

#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

class ClientSession;
class DelegateObject;
class GenericClientSession;
class ModuleData;
class OVCPMessage;
class OVSL_Value;
class OVSL_VM;
class Pollable;
class SharedString;
class StringBuffer;
class ChildStatusCounts;
struct StatusCalculation;
struct StatusPropagation;
struct StatusSettings;
struct db_handle_t;
struct db_result_t;
struct db_statement_t;
typedef struct json_t json_t;

// True while the stored object tree loads: changes are neither recorded nor
// announced then.
extern bool g_objectsLoading;

struct ResponsibleUser
{
   uint32_t userId;
   wchar_t tag[32];
};

struct PortStopEntry
{
   uint16_t port;
   char protocol;
};

// Poller messages kept by whoever runs a poll and wants them afterwards.
// Shared between the object, which writes while the buffer is attached,
// and its reader, so that neither outlives the other's use of it.
struct PollerMessageBuffer
{
   Mutex lock;
   StringBuffer messages;
};

class NetObj : public NObject
{
   // The store gives a new object its identifier and GUID as it inserts it.
   friend class ObjectIdentity;
   // The member-list part of containers keeps its rows with the helpers of
   // the classes' own tables.
   friend class ContainerBase;
   // The poll part installs itself, reads the flags its due checks test
   // under m_mutex and stores its row with the classes' row helper.
   friend class Pollable;

 public:
   NetObj();
   ~NetObj() override;
   NetObj(const NetObj &) = delete;
   NetObj &operator=(const NetObj &) = delete;

   // Virtual operations in their fixed order after NObject's two
   // (onCustomAttributeChange, getObjectAttribute, overridden below);
   // derived classes extend it.
   virtual void prepareForDeletion();
   // The code of the event the deletion posts; 0 for the generic one.
   virtual uint32_t getDeleteEventCode() const;
   virtual void onObjectDelete(const NetObj &object);
   virtual void onParentRemove(const NetObj &parent);
   virtual int getAdditionalMostCriticalStatus(StringBuffer *explanation);
   virtual void fillMessageLockedEssential(OVCPMessage *msg, uint32_t userId);
   virtual void fillMessageLocked(OVCPMessage *msg, uint32_t userId);
   virtual void fillMessageUnlockedEssential(OVCPMessage *msg, uint32_t userId);
   virtual void fillMessageUnlocked(OVCPMessage *msg, uint32_t userId);
   // Checks of a request made before m_mutex is taken, so a check may lock
   // other objects; RCC_SUCCESS lets the modification run.
   virtual uint32_t checkMessageModification(const OVCPMessage &msg, ClientSession *session) const;
   virtual uint32_t modifyFromMessageInternal(const OVCPMessage &msg, ClientSession *session);
   virtual uint32_t modifyFromMessageInternalStage2(const OVCPMessage &msg, ClientSession *session);
   virtual uint32_t modifyFromJSONInternal(json_t *data, GenericClientSession *session);
   virtual uint32_t modifyFromJSONInternalStage2(json_t *data, GenericClientSession *session);
   // Takes the bits of flags that mask selects; returns the old flags.
   // Callers lock and mark the change.
   virtual uint32_t updateFlags(uint32_t flags, uint32_t mask);
   // Sets (set true) or clears the bits of mask in the flag word under
   // m_mutex and marks the properties changed.
   void setFlagBits(uint32_t mask, bool set);
   // The flag word, read under m_mutex.
   uint32_t getFlags() const;
   virtual int getObjectClass() const;
   virtual const wchar_t *getObjectClassNameW() const;
   virtual const char *getObjectClassNameA() const;
   virtual int32_t getZoneUIN() const;
   virtual InetAddress getPrimaryIpAddress() const;
   virtual bool saveToDatabase(db_handle_t *hdb);
   // Writes runtime state (status, poll times); objects without any write nothing.
   virtual bool saveRuntimeData(db_handle_t *hdb);
   virtual bool deleteFromDatabase(db_handle_t *hdb);
   virtual bool loadFromDatabase(db_handle_t *hdb, uint32_t id, db_statement_t **preparedStatements);
   virtual void postLoad();
   virtual void cleanup();
   virtual void enterMaintenanceMode(uint32_t userId, const wchar_t *comments);
   virtual void leaveMaintenanceMode(uint32_t userId);
   virtual bool isMaintenanceApplicable() const;
   // A data collection target's maintenance, passed to the children that
   // keep state of their own through it (interfaces, network services):
   // entering saves that state, leaving announces what changed since.
   virtual void saveStateForTargetMaintenance(uint32_t targetId) {}
   virtual void announceChangesAfterTargetMaintenance(uint32_t targetId) {}
   virtual void postModify();
   // True when the management status changed.
   virtual bool setMgmtStatus(bool managed);
   virtual void onMgmtStatusChange(bool managed, int oldStatus);
   virtual bool isManagementStatusChangeAllowed(bool managed);
   virtual void calculateCompoundStatus(bool forcedRecalc);
   virtual OVSL_Value *createOVSLObject(OVSL_VM *vm);
   virtual OVSL_Value *getParentsForOVSL(OVSL_VM *vm);
   virtual OVSL_Value *getChildrenForOVSL(OVSL_VM *vm);
   // The child interface of the interface index, for readers that do not know the
   // classes holding interfaces by index; null when there is none.
   virtual std::shared_ptr<NetObj> findInterfaceObjectByIndex(uint32_t ifIndex) const { return nullptr; }
   virtual bool showThresholdSummary() const;
   // How many of an item's latest values this object reads by the item's
   // identifier alone, whoever owns the item (a condition's inputs do); 0
   // for none.
   virtual uint32_t getCacheSizeForDCI(uint32_t dciId) const { return 0; }
   virtual bool isEventSource() const;
   virtual bool isDataCollectionTarget() const;
   // Whether the object is the server's own management node.
   virtual bool isLocalManagement() const { return false; }
   virtual bool isContainerObject() const;
   // A client result code; 0 when this object accepts the parent.
   virtual uint32_t validateParent(const NetObj &parent) const;
   // The common part as a new document for the caller; classes add their
   // members after it. Flag 0x02 adds the attributes named with one "$".
   virtual json_t *toJson(uint32_t flags);
   // The object's place in a rack, added to placement, and its rack
   // position (0: not in a rack); its place in a chassis, new for the
   // caller, or null when it has none. The base is placed in neither.
   virtual uint32_t getRackPlacement(json_t *placement) const;
   virtual json_t *getChassisPlacement() const;

   // Class names by code ("Custom" outside 0 to 45) and codes by name
   // (case-blind; 0 for null or an unknown name).
   static const wchar_t *getObjectClassNameW(int objectClass);
   static const char *getObjectClassNameA(int objectClass);
   static int getObjectClassByNameW(const wchar_t *name);
   static int getObjectClassByNameA(const char *name);

   uint32_t getId() const { return id; }
   const uuid &getGuid() const { return guid; }
   const wchar_t *getName() const { return name; }
   bool isDeleted() const { return m_isDeleted; }
   bool isDeleteInitiated() const { return m_isDeleteInitiated; }
   // Nothing is known of the object any more (its host is hidden behind a
   // failure): the status becomes unknown, and clients are told.
   void setStatusUnknown();
   // Created hidden and not published yet (or unpublished again).
   bool isUnpublished() const { return m_isUnpublished.load(); }
   uint32_t getModified() const { return m_modified.load(); }
   // Field reads for the console dumps, each under m_mutex.
   int getStatus() const;
   uint32_t getState() const;
   // Users responsible for the object. The own list is a copy, empty when
   // the object has none; the full list adds every ancestor's users not yet
   // listed, own ones first, then parents depth-first in parent order. A tag
   // selects entries whose tag equals it exactly. Callers own the lists.
   StructArray<ResponsibleUser> *getResponsibleUsers() const;
   StructArray<ResponsibleUser> *getAllResponsibleUsers(const wchar_t *tag) const;
   void getAllResponsibleUsersInternal(StructArray<ResponsibleUser> *list, const wchar_t *tag) const;
   // Replaces the own list (taking ownership; null clears it), posting an
   // event for each user added, removed or given another tag and passing the
   // change to the server modules first. session is the one making the
   // change, or null.
   void setResponsibleUsers(StructArray<ResponsibleUser> *list, ClientSession *session);
   // Adds the user or changes its tag (null counts as empty).
   void updateResponsibleUser(uint32_t userId, const wchar_t *tag, GenericClientSession *session);
   // False when the user was not in the list.
   bool deleteResponsibleUser(uint32_t userId, GenericClientSession *session);
   // The object category; 0 when none.
   uint32_t getCategoryId() const;
   void setCategoryId(uint32_t categoryId);
   SharedString getAlias() const;
   bool hasAlias() const { return !m_alias.isEmpty(); }
   SharedString getComments() const;
   SharedString getCommentsSource() const;
   // Keeps the text as the comments' source and its text macros expanded
   // (for this object, without alarm, event or metric) as the comments;
   // null clears both.
   void setComments(const wchar_t *text);
   // Expands the source again; nothing for an object without one.
   void expandCommentMacros();
   time_t getLastModified() const { return m_lastModified.load(); }
   // The zone proxy chosen for this object; 0 when none. Selections and
   // load migrations write the slots without the object's locks: each is
   // read and written whole, and the last writer wins.
   uint32_t getAssignedZoneProxyId(bool backup) const { return m_zoneProxyIds[backup ? 1 : 0].load(); }
   void setAssignedZoneProxyId(bool backup, uint32_t nodeId) { m_zoneProxyIds[backup ? 1 : 0].store(nodeId); }

   // What the store's activation and its walks over all objects use: the
   // asset that describes this object (0 when none; a change marks the
   // properties), the polling part (null for objects that are not polled)
   // and the rights cached for users of this object alone.
   uint32_t getAssetId() const;
   void setAssetId(uint32_t assetId);
   // The asset's side of that link, which the asset class overrides: the
   // object it describes (0 when none, and for objects that are not assets)
   // and filling its properties from that object (nothing for the others).
   virtual uint32_t getLinkedObjectId() const { return 0; }
   virtual void autoFillProperties() {}
   Pollable *getPollable() const { return m_pollable; }
   // The part of a dashboard (or network map) that lists what it shows, by
   // which client reads grant delegated read; null for other objects.
   DelegateObject *getAsDelegate() const { return m_asDelegate; }
   void clearAccessCache() { m_accessList.clearCache(); }

   // ORs the bits into m_modified (stamping the time) and, when notify is
   // set and the object is published, sends it to the client sessions; both
   // only while the store is not loading. No bits with notify only announces.
   void setModified(uint32_t flags, bool notify = true);
   // A save of the object: beginSave gives the change bits the save is about
   // to write; after the commit endSave clears those of them that no change
   // set again in the meantime, so a change made during the save is written
   // by the next one. One save of an object at a time.
   uint32_t beginSave();
   void endSave(uint32_t savedFlags);

   // Reads of the tree. Class filters are object class codes, -1 for any
   // class; arrays are new for the caller, in list order, and hold strong
   // references.
   SharedObjectArray<NetObj> *getChildren(int classFilter) const;
   SharedObjectArray<NetObj> *getParents(int classFilter) const;
   int getChildrenCount(int classFilter) const;
   int getParentsCount(int classFilter) const;
   int getChildrenCount(const std::function<bool(const NetObj &)> &filter) const;
   // Every object below this one, each once. With eventSourcesOnly only
   // event sources are taken, but the walk goes on below the others.
   SharedObjectArray<NetObj> *getAllChildren(bool eventSourcesOnly) const;
   // True when the user holds every right of accessMask on a direct parent.
   bool hasAccessibleParents(uint32_t userId, uint64_t accessMask) const;
   // The first child of the class whose name equals name ignoring case.
   std::shared_ptr<NetObj> findChildObject(const wchar_t *name, int classFilter) const;
   // The first child node whose primary address is address.
   std::shared_ptr<NetObj> findChildNode(const InetAddress &address) const;
   // Puts this object and its children into the indexes again, after keys
   // the indexes use changed.
   void updateObjectIndexes();

   // False, with nothing linked, when either object is being deleted.
   static bool linkObjects(const std::shared_ptr<NetObj> &parent, const std::shared_ptr<NetObj> &child);
   static void unlinkObjects(const std::shared_ptr<NetObj> &parent, const std::shared_ptr<NetObj> &child);
   // Binding a child under this object once the checks passed: linked, and
   // this object's status recalculated; a template applies itself to the
   // child instead. An RCC code; conflictingTemplateName may be null.
   virtual uint32_t bindChild(const std::shared_ptr<NetObj> &child, bool removeConflicts, SharedString *conflictingTemplateName);
   // What this object undoes for a child just unlinked from it (a template
   // its items, with removeDCI those copied too; a cluster the membership).
   virtual void onChildUnbound(const std::shared_ptr<NetObj> &child, bool removeDCI) {}

   // Deletes this object, its children that have no other parent and, with
   // AF_DELETE_EMPTY_SUBNETS, the subnets it leaves empty. initiator is the
   // object whose deletion caused this one; deletedObjects collects every
   // object of the operation (null at the top level, which then tells every
   // live object about all of them once). False, doing nothing, when the
   // object's deletion had begun before.
   bool deleteObject(NetObj *initiator = nullptr, SharedObjectArray<NetObj> *deletedObjects = nullptr);
   // Breaks this subtree's links so that it can be freed at shutdown.
   void destroy();

   // Status calculation. A parent reads its children's status and
   // propagation settings without their mutexes (single aligned 32-bit
   // reads), so once the object is shared those members are written
   // through relaxed atomic stores.
   // The status as this object's propagation algorithm passes it upward.
   int getPropagatedStatus() const;
   // method, then the single threshold (method 2) or the four thresholds
   // (method 3); the other values are ignored.
   void setStatusCalculation(int method, int arg1, int arg2, int arg3, int arg4);
   // method, then the fixed status (2), the shift (3) or the four
   // translated statuses (4); the other values are ignored.
   void setStatusPropagation(int method, int arg1, int arg2, int arg3, int arg4);
   // Why the object has its status, as a new JSON object for the caller.
   json_t *buildStatusExplanation();

   // Effective rights: user 0 holds all; a direct entry (the user's or its
   // groups') decides; otherwise, while inheritance is on, the OR of the
   // parents' effective rights, cached per user until something above changes.
   uint64_t getUserRights(uint32_t userId) const;
   bool checkAccessRights(uint32_t userId, uint64_t requiredRights) const;
   void setUserAccess(uint32_t userId, uint64_t rights);
   void dropUserAccess(uint32_t userId);
   // A new object {"inheritAccessRights", "accessList"}; the caller owns it.
   json_t *accessListToJson() const;
   // RCC_INVALID_ARGUMENT, with nothing changed, for a malformed document.
   uint32_t updateAccessListFromJson(json_t *data);
   void clearInheritedAccessCache();
   // Sends this subtree to every client session: to those whose user may read
   // an object the object, to the others only the notice that it is gone.
   void notifyClientsOnAccessChange();
   // Every object is trusted unless AF_CHECK_TRUSTED_OBJECTS is set.
   bool isTrustedObject(uint32_t id) const;
   // An empty array releases the list.
   void setTrustedObjects(const IntegerArray<uint32_t> &ids);
   // Runs the library script "Hook::" + hookName with this object as context;
   // false when nothing ran.
   bool executeHookScript(const wchar_t *hookName);

   // Visibility to clients, management and the small setters. An
   // unpublished object (and its subtree) announces no change; publishing
   // sends it, its subtree and its parents at once. Needs the object owned
   // by a shared pointer.
   void publish();
   void unpublish();
   void setHidden(bool hidden);
   // Progress text of the poll running for a client or into the attached
   // buffers; dropped unformatted when there is neither.
   void sendPollerMsg(const wchar_t *format, ...);
   // Every poll of the object copies its messages into each attached buffer
   // until it is detached; detaching an unattached buffer does nothing.
   // Once detach returns, nothing more is written to that buffer.
   void attachPollerMessageBuffer(const std::shared_ptr<PollerMessageBuffer> &buffer);
   void detachPollerMessageBuffer(const PollerMessageBuffer *buffer);
   bool hasPollerMessageBuffers() const { return m_pollerMessageBufferCount.load() > 0; }
   // The session and request that sendPollerMsg writes to while a poll runs;
   // null when nobody asked for the poll.
   void setPollRequestor(ClientSession *session, uint32_t requestId)
   {
      m_pollRequestor = session;
      m_pollRequestId = requestId;
   }
   // Cut to NAME_SIZE - 1 characters.
   void setName(const wchar_t *name);
   // Null clears the text.
   void setAlias(const wchar_t *alias);
   void setNameOnMap(const wchar_t *name);
   // The common properties that scripts read and set; each under m_mutex,
   // and each setter marks the properties changed.
   time_t getCreationTime() const;
   SharedString getNameOnMap() const;
   SharedString getAIHint() const;
   uuid getMapImage() const;
   // The object a map opens when this one is double-clicked on it; 0 when none.
   uint32_t getDrillDownObjectId() const;
   void setMapImage(const uuid &image);
   PostalAddress getPostalAddress() const;
   void setPostalAddress(const PostalAddress &address);

   // Maintenance bookkeeping: the event that opened the current period (0
   // outside maintenance), who opened it, and whether one is scheduled.
   // Changing the scheduled flag notifies clients only when it changes.
   uint64_t getMaintenanceEventId() const;
   uint32_t getMaintenanceInitiator() const;
   // When the current period began; 0 outside maintenance.
   time_t getMaintenanceStartTime() const;
   bool isInMaintenanceMode() const { return getMaintenanceEventId() != 0; }
   bool isMaintenanceScheduled() const;
   void setMaintenanceScheduled(bool scheduled);
   void updateMaintenanceEventId(uint64_t eventId);

   // Client messages and modify requests. fillMessage writes the common
   // fields (full) or only those a list of objects needs, with
   // VID_PARTIAL_OBJECT set. A modification from a message or from JSON is
   // all or nothing: the request is checked whole first, and a refused one
   // (RCC_INVALID_ARGUMENT, or the time zone's code) leaves the object as it
   // was, unmarked; an accepted one marks everything changed.
   void fillMessage(OVCPMessage *msg, uint32_t userId, bool full);
   uint32_t modifyFromMessage(const OVCPMessage &msg, ClientSession *session);
   uint32_t modifyFromJSON(json_t *data, GenericClientSession *session);
   // A count below 1 clears the list.
   void setResponsibleUsersFromMessage(const OVCPMessage &msg, ClientSession *session);
   void setPortStopListFromMessage(const OVCPMessage &msg);
   // What setTimeZone would answer, changing nothing.
   uint32_t checkTimeZone(const wchar_t *name, const wchar_t *rule) const;

   // A new location is kept at once; its history row is written later on the
   // main pool, one write at a time per object in the order of the changes.
   void setGeoLocation(const GeoLocation &location);
   GeoLocation getGeoLocation() const;
   // Records one report in gps_history_<id>, one row per stay at a place:
   // a report at the last row's place moves that row's end, one elsewhere
   // adds a row, one not later than the last row's start is ignored.
   void updateGeoLocationHistory(GeoLocation location);
   // A failed check is logged and counts as an existing table.
   bool isGeoLocationHistoryTableExists(db_handle_t *hdb) const;
   bool createGeoLocationHistoryTable(db_handle_t *hdb);
   // Deletes stays that began before cutoff (seconds since 1970); false for
   // an object without a location history.
   bool cleanGeoLocationHistoryTable(db_handle_t *hdb, int64_t cutoff);

   // Time zone: a name with its rule text, set on this object or inherited
   // from above. setTimeZone answers 0, RCC_INVALID_ARGUMENT for an empty
   // name or RCC_INVALID_TIME_ZONE for a refused name or rule. The source is
   // the object the zone is inherited from, 0 for the object's own. Reads
   // cut to the sizes given; each output may be null. Without a rule, the
   // name's rule comes from the system's time-zone database.
   uint32_t setTimeZone(const wchar_t *name, const wchar_t *rule);
   void clearTimeZone();
   bool readTimeZoneAttribute(wchar_t *name, size_t nameSize, char *rule, size_t ruleSize, uint32_t *sourceObjectId) const;
   SharedString getTimeZone() const;
   // False without time zone or when its rule does not parse.
   bool getTimeZoneRule(TimeZoneRule *rule) const;
   uint32_t getTimeZoneSourceObjectId() const;

   // The object's small lists. A port stop list of its own, even an empty
   // one, stands alone; without one the object takes the own lists of its
   // direct parents of the classes that pass theirs down, then its zone's.
   // Ports are appended as found, so one may come twice; either array may
   // be null.
   bool hasOwnPortStopList() const;
   void getEffectivePortStopList(IntegerArray<uint16_t> *tcpPorts, IntegerArray<uint16_t> *udpPorts) const;
   bool isPortBlocked(uint16_t port, bool tcp) const;
   // Whether the objects directly below take this object's own port stop
   // list: true for the containers of devices (subnets, containers,
   // clusters, collectors and the rooms, facilities, power domains and
   // cooling zones), which say so.
   virtual bool passesPortStopListDown() const { return false; }
   // addDashboard keeps each identifier once; both answer whether the list changed.
   bool addDashboard(uint32_t dashboardId);
   bool removeDashboard(uint32_t dashboardId);
   void setDashboards(const IntegerArray<uint32_t> &dashboards);
   // The custom attributes as CustomAttribute::toJson records, read under
   // the attribute lock; "$" names are left out unless flags asks for them.
   json_t *customAttributesToJson(uint32_t flags) const;
   // URLs in list order, new for the caller; a new URL's identifier is one
   // more than the highest the object holds. False for an unknown identifier.
   json_t *getURLsAsJson() const;
   uint32_t addURL(const char *url, const char *description);
   bool updateURL(uint32_t id, const char *url, const char *description);
   bool deleteURL(uint32_t id);
   // Records of server modules by module name. The object owns them and
   // destroys a record it replaces; neither call marks the object changed.
   ModuleData *getModuleData(const wchar_t *module);
   void setModuleData(const wchar_t *module, ModuleData *data);

   // Persistence of the common part. Each saver writes its rows only when
   // its change bit is set (the trusted objects with the properties) and
   // leaves m_modified to the caller, who runs the whole save in one
   // transaction.
   // The loads take the load's cache of prepared statements (slots in
   // ovcore-objects-load-slots.h) and fill empty slots on first use.
   bool saveACLToDB(db_handle_t *hdb);
   bool saveTrustedObjects(db_handle_t *hdb);
   bool saveModuleData(db_handle_t *hdb);
   // With ignoreEmptyResults a missing properties row is repaired: the
   // object keeps its defaults and is marked for the next save.
   bool loadCommonProperties(db_handle_t *hdb, db_statement_t **preparedStatements, bool ignoreEmptyResults);
   bool loadACLFromDB(db_handle_t *hdb, db_statement_t **preparedStatements);
   bool loadTrustedObjects(db_handle_t *hdb);
   bool loadPortStopListFromDB(db_handle_t *hdb, db_statement_t **preparedStatements);
   // A high-availability standby brings an object back in step with the
   // database: the first unlinks it without marking or announcing anything,
   // the second reloads the common part over what the object holds.
   void detachForClusterSync(bool markDeleted);
   bool resyncCommonDataForClusterSync(db_handle_t *hdb, db_statement_t **preparedStatements);

 protected:
   // Logs the change and marks the object; names with exactly one leading
   // "$" are saved without telling clients.
   void onCustomAttributeChange(const wchar_t *name, const wchar_t *value) override;
   bool getObjectAttribute(const wchar_t *name, wchar_t **value, bool *isAllocated) const override;

   // A strong reference from the weak self-reference; throws
   // std::bad_weak_ptr when no shared pointer owns the object.
   std::shared_ptr<NetObj> self();
   // Runs the action on the object once the connection's transaction
   // commits (at once outside one), unless the object is gone by then; an
   // object no shared pointer owns runs it on itself.
   void afterCommit(db_handle_t *hdb, std::function<void(NetObj &)> action);
   // Sets a field of the object under m_mutex once the connection's
   // transaction commits: what the committed rows hold, for a later save
   // to compare with.
   template <typename Object, typename Field, typename Value>
   void rememberAfterCommit(db_handle_t *hdb, Field Object::*field, Value value)
   {
      afterCommit(hdb,
                  [field, value](NetObj &object)
                  {
                     LockGuard guard(object.m_mutex);
                     static_cast<Object &>(object).*field = value;
                  });
   }
   // For classes whose status does not follow their children: sets it,
   // marking the object changed when it moves; true when it moved.
   bool setCompoundStatus(int status);

   // The statement in a slot of the load's cache, prepared on first use;
   // null when it cannot be prepared.
   static db_statement_t *cachedStatement(db_handle_t *hdb, db_statement_t **preparedStatements, int slot, const wchar_t *query);
   // Runs a cached select whose one parameter is this object's identifier.
   db_result_t *selectCached(db_handle_t *hdb, db_statement_t **preparedStatements, int slot, const wchar_t *query) const;
   // Runs it and hands each row to readRow; false when the select fails.
   bool loadCachedRows(db_handle_t *hdb, db_statement_t **preparedStatements, int slot, const wchar_t *query,
                       const std::function<void(db_result_t *, int)> &readRow);
   bool isModified(uint32_t bits) const { return (m_modified.load() & bits) != 0; }
   // Inserts rowCount rows of this object (its identifier is parameter 1),
   // bindRow binding the other columns of row i; an insert run for several
   // rows asks the server to keep its plan. False at the first failure.
   bool insertRows(db_handle_t *hdb, const wchar_t *query, int rowCount, const std::function<void(db_statement_t *, int)> &bindRow) const;
   // Runs a query on this object's identifier unless table, which a later
   // subsystem creates, is not in the database yet: then it holds no rows
   // of the object.
   bool deleteFromSubsystemTable(db_handle_t *hdb, const wchar_t *table, const wchar_t *query) const;
   // Helpers of the classes' own tables. loadCommonPart sets the identifier
   // and reads the common part and the access list, where every class's load
   // begins; loadCachedRow reads the one row of the class (false when the
   // select fails or finds none); mergeClassRow writes it by identifier
   // ("id", bound after the columns), binding under m_mutex.
   bool loadCommonPart(db_handle_t *hdb, uint32_t objectId, db_statement_t **preparedStatements);
   bool loadCachedRow(db_handle_t *hdb, db_statement_t **preparedStatements, int slot, const wchar_t *query,
                      const std::function<void(db_result_t *)> &readRow);
   bool mergeClassRow(db_handle_t *hdb, const wchar_t *table, const wchar_t *const *columns,
                      const std::function<void(db_statement_t *)> &bindColumns);
   // A parent that keeps its children's identifiers in a table of its class
   // (container members, a subnet's nodes, cluster members) brings the rows
   // in line with its child list on a change of relations, inserting the
   // children missing and deleting those gone, so that one new child writes
   // one row; the rows are read for it only where m_storedChildIds does not
   // know them. It reads them at load and links them after the tree load; a
   // stored child that does not exist is logged and left out.
   bool saveChildIds(db_handle_t *hdb, const wchar_t *table, const wchar_t *parentColumn, const wchar_t *childColumn);
   bool loadChildIds(db_handle_t *hdb, db_statement_t **preparedStatements, int slot, const wchar_t *query, IntegerArray<uint32_t> *ids);
   void linkChildren(IntegerArray<uint32_t> *ids);

   // First, beside NObject's locks and lists: every change marks them.
   std::atomic<uint32_t> m_modified{0};
   std::atomic<uint32_t> m_changesDuringSave{0}; // bits set since beginSave
   // Read without m_mutex by lookups and by linkObjects; written under it.
   std::atomic<bool> m_isDeleted{false};
   std::atomic<bool> m_isDeleteInitiated{false};
   std::atomic<bool> m_isUnpublished{false};
   std::atomic<time_t> m_lastModified{0}; // stamped by every change, without m_mutex
   time_t m_creationTime = 0;
   AtomicSharedString m_alias; // read without m_mutex by getAlias
   SharedString m_comments;
   SharedString m_commentsSource;
   SharedString m_nameOnMap;
   int32_t m_status = STATUS_UNKNOWN;
   int32_t m_savedStatus = STATUS_UNKNOWN;
   StoredChildIds m_storedChildIds;
   int32_t m_statusCalcAlg = CALC_DEFAULT;
   int32_t m_statusPropAlg = PROPAGATE_DEFAULT;
   int32_t m_fixedStatus = STATUS_WARNING;
   int32_t m_statusShift = 0;
   int32_t m_statusTranslation[4] = {STATUS_WARNING, STATUS_MINOR, STATUS_MAJOR, STATUS_CRITICAL};
   int32_t m_statusSingleThreshold = 75;
   int32_t m_statusThresholds[4] = {80, 60, 40, 20};
   uint32_t m_flags = 0;
   uint32_t m_runtimeFlags = 0;
   uint32_t m_state = 0;
   uint32_t m_savedState = 0;
   uint32_t m_stateBeforeMaintenance = 0;
   uint64_t m_maintenanceEventId = 0;
   time_t m_maintenanceStartTime = 0;
   uint32_t m_maintenanceInitiator = 0;
   bool m_maintenanceScheduled = false;
   bool m_isHidden = false;
   uuid m_mapImage;
   uint32_t m_drillDownObjectId = 0;
   uint32_t m_categoryId = 0;
   mutable Mutex m_mutex;
   GeoLocation m_geoLocation;
   PostalAddress m_postalAddress;
   ClientSession *m_pollRequestor = nullptr;
   uint32_t m_pollRequestId = 0;
   std::vector<std::shared_ptr<PollerMessageBuffer>> m_pollerMessageBuffers; // under m_pollerMessageBuffersLock
   std::atomic<size_t> m_pollerMessageBufferCount{0}; // lets a poll skip the lock when nobody listens
   Mutex m_pollerMessageBuffersLock;
   IntegerArray<uint32_t> m_dashboards{0, 8};
   ObjectArray<ObjectUrl> m_urls{0, 8, Ownership::True};
   std::atomic<uint32_t> m_zoneProxyIds[2] = {0, 0};
   uint32_t m_assetId = 0;
   SharedString m_aiHint;
   mutable AccessList m_accessList; // its cache fills as rights are asked
   std::atomic<bool> m_inheritAccessRights{true}; // read without m_mutex by getUserRights
   IntegerArray<uint32_t> *m_trustedObjects = nullptr;
   StringObjectMap<ModuleData> *m_moduleData = nullptr;
   Mutex m_moduleDataLock;
   StructArray<ResponsibleUser> *m_responsibleUsers = nullptr;
   mutable Mutex m_responsibleUsersLock;
   StructArray<PortStopEntry> *m_portStopList = nullptr;
   mutable Mutex m_portStopListLock;
   Pollable *m_pollable = nullptr;
   DelegateObject *m_asDelegate = nullptr;

 private:
   // Empties the list under its writer lock and returns what it held.
   static std::vector<std::shared_ptr<NObject>> takeList(LinkList *list, WritePreferringRWLock *lock);
   void detachChildren(SharedObjectArray<NetObj> *toDelete);
   void detachParents(NetObj *initiator, SharedObjectArray<NetObj> *toDelete, SharedObjectArray<NetObj> *toRecalculate);
   static void notifyLiveObjectsOfDeletion(const SharedObjectArray<NetObj> &deletedObjects);
   int getStatusUnlocked() const;
   StatusPropagation getStatusPropagation() const;
   StatusCalculation getStatusCalculation() const;
   ChildStatusCounts countChildStatuses() const;
   int mergeAlarmAndAdditionalStatus(int status);
   void onAccessListChange();
   struct RightsWalk;
   uint64_t walkUserRights(uint32_t userId, RightsWalk *walk) const;
   StringBuffer expandComments(const wchar_t *source);

   // Modification steps shared by the message and the JSON form. The name
   // is cut to its room with control characters made blanks; the status
   // settings are read and written under m_mutex.
   void setNameFromRequest(const wchar_t *text);
   StatusSettings getStatusSettings() const;
   void setStatusSettings(const StatusSettings &settings);
   uint32_t checkJSONModification(json_t *data) const;
   // A checked request (checkResult 0) runs its first step under m_mutex,
   // the second, after a success, without it; the object is then marked.
   uint32_t runModification(uint32_t checkResult, const std::function<uint32_t()> &lockedStep,
                            const std::function<uint32_t()> &unlockedStep);

   bool saveCustomAttributes(db_handle_t *hdb);
   // The poll part's row, when its poll times changed.
   bool savePollTimes(db_handle_t *hdb);
   bool saveResponsibleUsers(db_handle_t *hdb);
   // With m_responsibleUsersLock held: reports the differences, runs the
   // module hooks and installs the list.
   void replaceResponsibleUsers(StructArray<ResponsibleUser> *list, GenericClientSession *session);
   StructArray<ResponsibleUser> *copyOwnResponsibleUsers(const wchar_t *tag) const;
   // Appends the own list when there is one; true when there was.
   bool appendOwnPortStopList(IntegerArray<uint16_t> *tcpPorts, IntegerArray<uint16_t> *udpPorts) const;
   bool savePortStopList(db_handle_t *hdb);
   // Pieces of toJson, each read under its own lock.
   void addPropertiesToJson(json_t *json) const;
   void addTimeZoneToJson(json_t *json) const;
   json_t *responsibleUsersToJson() const;
   void addModuleDataToJson(json_t *json);
   bool saveProperties(db_handle_t *hdb);
   void bindProperties(db_statement_t *statement) const;
   bool saveDashboards(db_handle_t *hdb);
   bool saveUrls(db_handle_t *hdb);
   void readProperties(db_result_t *result);
   db_result_t *selectCustomAttributes(db_handle_t *hdb, db_statement_t **preparedStatements) const;
   bool loadDashboards(db_handle_t *hdb, db_statement_t **preparedStatements);
   bool loadUrls(db_handle_t *hdb, db_statement_t **preparedStatements);
   bool loadResponsibleUsers(db_handle_t *hdb, db_statement_t **preparedStatements);
   bool deleteEventSourceRows(db_handle_t *hdb);
   bool dropGeoLocationHistory(db_handle_t *hdb);
   bool ensureGeoLocationHistoryTable(db_handle_t *hdb);
   void writeGeoLocationHistory(db_handle_t *hdb, const GeoLocation &location);
   bool deleteModuleData(db_handle_t *hdb);
   bool resyncCustomAttributes(db_handle_t *hdb, db_statement_t **preparedStatements);
};

// Every element of a message field that holds an array of 32-bit integers;
// empty when the field is absent.
IntegerArray<uint32_t> ReadInt32Array(const OVCPMessage &msg, uint32_t fieldId);
// The text of a message field, cut to maxLength characters (0: no limit);
// null when the field is absent.
SharedString ReadSharedString(const OVCPMessage &msg, uint32_t fieldId, size_t maxLength = 0);
// Inserts rowCount rows whose parameter 1 is the owner's identifier (an
// object's or an item's), bindRow binding the other columns of row i, on
// the connection's cached statement. False at the first failure.
bool InsertRowsOf(db_handle_t *hdb, const wchar_t *query, uint32_t ownerId, int rowCount,
                  const std::function<void(db_statement_t *, int)> &bindRow);
