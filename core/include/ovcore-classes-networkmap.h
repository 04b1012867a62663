// Network maps: a map shows objects and the links between them, laid out
// from its seed objects by its map type; map groups are the folders of the
// map tree.
//
// A map keeps its settings in network_maps and its content, seeds and the
// places of objects taken off it in four tables of their own. It counts
// what its content names (objects of elements, link interfaces and
// status-colour objects, DCIs of elements and links) so that the polls and
// the styling know what to watch. A map keeps an auto-bind filter and is
// polled for autobind and map updates; a group is a plain container of maps
// and groups.
//
// Thread-safety: as NetObj; the settings, content, seeds, deleted-object
// list and counting sets are read and written under the object's mutex.
#pragma once

#include "ovcore-classes-autobind.h"
#include "ovcore-classes-container.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-objects-pollable.h"
#include "ovcore-topology-networkmap-content.h"
#include "ovcore-topology-networkmap-settings.h"

#include <ovarray.h>
#include <ovstring.h>

#include <memory>
#include <vector>

// Map types the constructor treats apart.
#define MAP_TYPE_CUSTOM 0
#define MAP_INTERNAL_COMMUNICATION_TOPOLOGY 3

// Change bit of a map's elements, links and deleted-object list.
#define CHANGE_MAP_CONTENT 0x00000200u

// A map starts with its status icon shown.
#define MAP_SHOW_STATUS_ICON 0x0001
// Without it a map's status stays normal.
#define MAP_CALCULATE_STATUS 0x0010
// What the map update draws and how.
#define MAP_SHOW_END_NODES 0x0008
#define MAP_FILTER_OBJECTS 0x0020
#define MAP_USE_L1_TOPOLOGY 0x0080
#define MAP_DONT_UPDATE_LINK_TEXT 0x0400
#define MAP_SHOW_TRAFFIC 0x4000
#define MAP_SHOW_WIFI_CLIENTS 0x8000

// Map types the update builds from the seeds.
#define MAP_TYPE_LAYER2_TOPOLOGY 1
#define MAP_TYPE_IP_TOPOLOGY 2
#define MAP_TYPE_OSPF_TOPOLOGY 4
#define MAP_TYPE_HYBRID_TOPOLOGY 5

// How far the map update walks from the seeds at most.
#define MAX_MAP_DISCOVERY_RADIUS 255

// How many places of objects taken off the map are remembered.
#define MAX_DELETED_MAP_OBJECTS 1000

// Where an object stood when it was taken off the map.
struct NetworkMapObjectLocation
{
   uint32_t objectId;
   int32_t posX;
   int32_t posY;
};

struct ObjLink;
class NetworkMap;
class NetworkMapLinkContainer;
class NetworkMapObjectList;
class OVSL_Program;
class OVSL_VM;
struct MapContentWork;


class NetworkMap : public NetObj, public AutoBindTarget, public Pollable
{
 public:
   // Callers reach the object's own forms by these names; the binding
   // part's are called by their class name.
   using NetObj::fillMessage;
   using NetObj::modifyFromJSON;
   using NetObj::modifyFromMessage;

   // For the tree load.
   NetworkMap();
   // A map of the server's own communication has the server's node among
   // its seeds; a map drawn by hand has no layout.
   NetworkMap(int mapType, const IntegerArray<uint32_t> &seedObjects);
   ~NetworkMap() override;

   int getObjectClass() const override { return OBJECT_NETWORKMAP; }
   // The auto-bind settings are stored with the map's own row.
   bool saveToDatabase(db_handle_t *hdb) override;
   bool deleteFromDatabase(db_handle_t *hdb) override;
   // False, leaving every row as it is, when any part of the content cannot
   // be read: a map loaded in part would lose the rest at its next save.
   bool loadFromDatabase(db_handle_t *hdb, uint32_t id, db_statement_t **preparedStatements) override;
   // Takes the object's element off the map with every link to it.
   void onObjectDelete(const NetObj &object) override;
   // From the objects of its object elements by the map's own status
   // calculation or the server's; normal while the map does not calculate
   // its status. An unmanaged map keeps its status.
   void calculateCompoundStatus(bool forcedRecalc) override;

   // The map update: the graph built from the seeds by the map type turned
   // into the elements and links the update owns (flag 0x01), then the
   // links restyled. The poll and the builders of node seeds lie with the
   // nodes (core/nodes/network-map-polls.cpp), which they read. Client changes made meanwhile are kept: the result is
   // installed only over the content it was computed from, and computed
   // again when the content changed in between.
   void mapUpdatePoll(PollerInfo *poller, ClientSession *session, uint32_t requestId) override;
   void updateContent();
   // Filter 0 adds the map to or removes it from each candidate's list of
   // dashboards and maps.
   void autobindPoll(PollerInfo *poller, ClientSession *session, uint32_t requestId) override;
   // Colour scripts, the styling script and traffic data sources for every
   // link, scripts run without the map's lock on copies of the links; a
   // link a client changed while they ran keeps the client's change.
   void updateLinks();

   // A script object of the class "NetworkMap" holding this map.
   OVSL_Value *createOVSLObject(OVSL_VM *vm) override;
   // Script objects of the seed objects that exist.
   OVSL_Value *getSeedObjectsForOVSL(OVSL_VM *vm) const;

   int getMapType() const { return m_mapType; }
   bool isUpdateFailed() const;
   IntegerArray<uint32_t> getSeedObjects() const;
   NetworkMapSettings getSettings() const;
   void setSettings(const NetworkMapSettings &settings);
   void setCanvasType(int canvasType);
   int getDiscoveryRadius() const;
   void setDiscoveryRadius(int radius);

   // The sources of the object filter and the link styling script; empty
   // when there is none. A source is compiled as it is set, as a server
   // script named "NetworkMap::<name>::Filter" or "...::LinkStylingScript",
   // and one that does not compile is kept without a program.
   void setFilter(const wchar_t *source);
   void setLinkStylingScript(const wchar_t *source);
   String getFilter() const;
   String getLinkStylingScript() const;
   // Whether the filter lets the object on the map; true without a filter
   // program and when the filter cannot run.
   bool isAllowedOnMap(const std::shared_ptr<NetObj> &object);

   // A new, published map with the same type, seeds, settings, scripts,
   // flags, deleted-object list and content, under this map's first parent or, without one,
   // under the network map root; null when no identifier could be stored
   // for it.
   std::shared_ptr<NetworkMap> clone(const wchar_t *name, const wchar_t *alias);

   // Moves the elements (VID_NUM_ELEMENTS from VID_LIST_BASE, 100 fields
   // each) and takes the configuration of the links (VID_NUM_LINKS from
   // 0x40000000, 20 fields each) a client sent; unknown identifiers are
   // skipped.
   void updateObjectLocation(const OVCPMessage &msg);

   // Draws the layer-2 connections between nodes that have elements on the
   // map; the nodes' side, which maps sit below, collects them
   // (CollectL2ConnectionsBetween). Connections of nodes without elements
   // are skipped.
   void autoConnectNodes(const ObjectArray<ObjLink> &connections);

   // Puts an object element for the object at 0,0, 100 by 100; the
   // automatic map update places objects this way. Returns its identifier.
   uint32_t addObjectElement(uint32_t objectId);

   // A copy of the elements and links.
   NetworkMapContent getContent() const;

   // The settings, the last update's failure and the content in the object
   // message, and a client's change of them; a message without
   // VID_NUM_ELEMENTS leaves the content alone. With m_mutex held; the
   // auto-bind settings go without it.
   void fillMessageLocked(OVCPMessage *msg, uint32_t userId) override;
   void fillMessageUnlocked(OVCPMessage *msg, uint32_t userId) override;
   uint32_t modifyFromMessageInternal(const OVCPMessage &msg, ClientSession *session) override;
   // The settings, flags by name, auto-bind filters and content as JSON; a
   // JSON change is refused (RCC_INVALID_ARGUMENT) before anything is
   // applied when any member is of the wrong kind.
   json_t *toJson(uint32_t flags) override;
   uint32_t modifyFromJSONInternal(json_t *data, GenericClientSession *session) override;
   // Elements that replace elements of the same identifier and type take
   // over their flags; object elements that leave remember their place,
   // and objects that come back forget theirs. With m_mutex held.
   void reconcileElementChanges(const std::vector<std::unique_ptr<NetworkMapElement>> &newElements);

   // Newest first, one entry per object; the oldest is forgotten past
   // MAX_DELETED_MAP_OBJECTS.
   void rememberDeletedObject(const NetworkMapObjectLocation &location);
   std::vector<NetworkMapObjectLocation> getDeletedObjects() const;

   // How many times the content names the object or the DCI.
   uint32_t getObjectReferenceCount(uint32_t objectId) const;
   uint32_t getDciReferenceCount(uint32_t dciId) const;

   // A fresh object (no name, nothing of the source's common properties)
   // holding a copy of the source's map flags, settings, scripts and
   // content; the caller holds the source's mutex. Public only for the
   // object allocator: copies are made by clone.
   explicit NetworkMap(const NetworkMap &source);

 private:
   bool buildTopologyGraph(NetworkMapObjectList *graph, int mapType);
   bool buildTopologyGraphFromSeed(const std::shared_ptr<NetObj> &seed, NetworkMapObjectList *graph, int mapType);
   bool connectTopologySubgraphs(NetworkMapObjectList *graph, int mapType, const std::vector<IntegerArray<uint32_t>> &sets);
   void updateObjects(const NetworkMapObjectList &graph);
   // Brings the links of the work into line with the topology links: a
   // link joining the same objects and interfaces either way round takes
   // the topology's, a missing one joins the objects' elements. True when a
   // link was added or changed. Works on a copy or, under m_mutex, on the
   // map's own content.
   bool mergeLinks(MapContentWork *work, const std::vector<ObjLink> &links) const;
   // Steps of updateObjects on the work.
   void compareWithGraph(const NetworkMapObjectList &graph, MapContentWork *work) const;
   // With m_mutex held: the work taken from the content as it stands, and
   // installed over it.
   void takeWork(MapContentWork *work) const;
   void installWork(MapContentWork *work);
   void updateLinkDataSource(NetworkMapLinkContainer *container);
   void runColorProvider(NetworkMapLinkContainer *container, uint32_t *color);
   OVSL_VM *createLinkScriptVM(const OVSL_Program *program, const wchar_t *scriptName, bool *loaded);

   // With m_mutex held.
   void countElement(const NetworkMapElement &element, bool add);
   void countLink(const NetworkMapLink &link, bool add);
   void addElement(std::unique_ptr<NetworkMapElement> element);
   void addLink(NetworkMapLink link);
   // Both counting sets start again from what the new content names.
   void replaceContent(std::vector<std::unique_ptr<NetworkMapElement>> elements, std::vector<NetworkMapLink> links);
   void replaceSeedObjects(const uint32_t *ids, size_t count);
   void insertDeletedObject(const NetworkMapObjectLocation &location);
   void forgetDeletedObject(uint32_t objectId);
   // A radius past what the map update walks means none.
   static int radiusFromRequest(int64_t radius);
   // Null for an empty source or one that does not compile.
   OVSL_Program *compileScript(const String &source, const wchar_t *kind) const;
   void compileScripts();
   OVSL_VM *createFilterVM(const std::shared_ptr<NetObj> &object) const;
   int statusFromElements() const;

   bool saveSettings(db_handle_t *hdb);
   bool saveContent(db_handle_t *hdb);
   bool saveSeeds(db_handle_t *hdb);
   bool saveDeletedObjects(db_handle_t *hdb);
   bool loadSettings(db_handle_t *hdb);
   bool loadElements(db_handle_t *hdb);
   bool loadLinks(db_handle_t *hdb);
   bool loadSeeds(db_handle_t *hdb);
   bool loadDeletedObjects(db_handle_t *hdb);

   int m_mapType = MAP_TYPE_CUSTOM;
   int m_discoveryRadius = 0;
   IntegerArray<uint32_t> m_seedObjects;
   NetworkMapSettings m_settings;
   String m_filterSource;
   String m_linkStylingScriptSource;
   std::unique_ptr<OVSL_Program> m_filter;
   std::unique_ptr<OVSL_Program> m_linkStylingScript;
   NetworkMapContent m_content;
   uint32_t m_nextElementId = 1;
   uint32_t m_nextLinkId = 1;
   std::vector<NetworkMapObjectLocation> m_deletedObjects;
   CountingHashSet<uint32_t> m_referencedObjects;
   CountingHashSet<uint32_t> m_referencedDcis;
   // Set by the automatic update when it could not collect the topology.
   bool m_updateFailed = false;
   // Counts every change of the elements, links and deleted-object list,
   // so the map update knows whether its working copy is still current.
   uint64_t m_contentVersion = 0;
};

class NetworkMapGroup : public AbstractContainer
{
 public:
   // For the tree load.
   NetworkMapGroup() = default;
   explicit NetworkMapGroup(const wchar_t *name) : AbstractContainer(name) {}

   int getObjectClass() const override { return OBJECT_NETWORKMAPGROUP; }
   // The container's status, normal where that is unknown.
   void calculateCompoundStatus(bool forcedRecalc) override;
   bool showThresholdSummary() const override { return false; }
};

// Whether a map's filter lets the object onto it (true without a map).
bool IsAllowedOnFilterMap(NetworkMap *map, const std::shared_ptr<NetObj> &object);
