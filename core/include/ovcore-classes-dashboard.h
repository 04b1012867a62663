// Dashboards: a dashboard is a grid of elements (charts, maps, tables) that
// clients draw; a dashboard template makes one dashboard, an instance, for
// each object its filter binds; dashboard groups are the folders of the
// dashboard tree.
//
// An element is a pair of JSON documents, its configuration and its place
// in the grid, that only the clients interpret. The server reads the
// configuration only for the objects and items it names (the delegate
// part's lists, ovcore-classes-delegate.h) and for the script and context
// object of the script-bearing types. Whoever stores an element must be
// able to read what it names: the dashboard's readers are granted
// delegated read of it.
//
// A dashboard's own automatic binding poll associates it with the objects
// its filter accepts (they list it among their dashboards); a template's
// poll keeps its instances instead.
//
// Thread-safety: the elements, the column count, the delegate lists, a
// template's instance map and name template are guarded by the object's
// properties mutex (m_mutex). A template that rewrites its instances holds
// its own mutex, then each instance's.
#pragma once

#include "ovcore-classes-autobind.h"
#include "ovcore-classes-container.h"
#include "ovcore-classes-delegate.h"
#include "ovcore-objects-pollable.h"

#include <ovuuid.h>

#include <functional>
#include <unordered_map>

typedef struct json_t json_t;

// Object flag: the dashboard scrolls instead of fitting the screen.
#define DF_SCROLLABLE 0x00020000u

// The room of a template's name template in "dashboard_templates".
#define MAX_NAME_TEMPLATE_LENGTH 255

class DashboardElement
{
 public:
   // Takes ownership of both documents (either may be null).
   DashboardElement(const uuid &guid, int32_t type, json_t *data, json_t *layout);
   ~DashboardElement();
   DashboardElement(const DashboardElement &) = delete;
   DashboardElement &operator=(const DashboardElement &) = delete;

   // Deep copies of both documents under a new GUID.
   DashboardElement *copy() const;
   // Copies for the JSON forms, new for the caller: JSON null for a
   // document the element does not have.
   json_t *copyOfData() const;
   json_t *copyOfLayout() const;
   // Types 6, 30, 31 and 33 carry a script and its context object.
   bool isScriptBearing() const;

   uuid guid;
   int32_t type;
   json_t *data;   // "element_data" in the database, "data" or "config" in JSON
   json_t *layout; // "layout_data" in the database
};

class DashboardBase : public AbstractContainer, public Pollable, public AutoBindTarget, public DelegateObject
{
 public:
   // Callers reach the object's own forms by these names; the binding
   // part's are called by their class name.
   using NetObj::fillMessage;
   using NetObj::modifyFromJSON;
   using NetObj::modifyFromMessage;

   void fillMessageLocked(OVCPMessage *msg, uint32_t userId) override;
   // Only the binding fields: the base's are not sent for dashboards.
   void fillMessageUnlocked(OVCPMessage *msg, uint32_t userId) override;
   // A request that names something the user may not read is refused whole
   // with RCC_ACCESS_DENIED, one with an invalid member with
   // RCC_INVALID_ARGUMENT.
   uint32_t modifyFromMessageInternal(const OVCPMessage &msg, ClientSession *session) override;
   uint32_t modifyFromJSONInternal(json_t *data, GenericClientSession *session) override;
   bool saveToDatabase(db_handle_t *hdb) override;
   bool deleteFromDatabase(db_handle_t *hdb) override;
   bool loadFromDatabase(db_handle_t *hdb, uint32_t id, db_statement_t **preparedStatements) override;
   // Always normal.
   void calculateCompoundStatus(bool forcedRecalc) override;
   bool showThresholdSummary() const override { return false; }
   json_t *toJson(uint32_t flags) override;

   // The element operations that server modules edit dashboards with, on
   // behalf of the user given. Each change marks the class's own data
   // after the mutex is released. The documents given become the
   // dashboard's, or are freed when refused.
   void setColumnCount(int32_t count);
   int32_t getColumnCount() const;
   int getElementCount() const;
   // RCC_SUCCESS with the new element's GUID, or RCC_ACCESS_DENIED.
   uint32_t addElement(int32_t type, json_t *data, json_t *layout, uint32_t userId, uuid *guid);
   // The data replaced (also by null), the layout only by a non-null one:
   // RCC_SUCCESS, RCC_ACCESS_DENIED, or RCC_INVALID_ARGUMENT for a GUID no
   // element has.
   uint32_t updateElement(const uuid &guid, json_t *data, json_t *layout, uint32_t userId);
   // False for a GUID no element has.
   bool removeElement(const uuid &guid);
   // The position is clamped to the list; true (and marked) also when the
   // element stays where it was.
   bool moveElement(const uuid &guid, int32_t position);
   // [{"index", "guid", "type", "layout", "config"}], new for the caller.
   json_t *getElementsAsJson() const;
   // Fresh copies of the source's elements (new GUIDs) and its columns;
   // the source is read under its own mutex.
   void updateFromTemplate(DashboardBase *source);

   // For the script execution of an element: the script of a
   // script-bearing element (empty otherwise), and whether its "objectId"
   // names the object.
   String getElementScript(int32_t index) const;
   bool isElementContextObject(int32_t index, uint32_t objectId) const;

 protected:
   DashboardBase();
   explicit DashboardBase(const wchar_t *name);
   // A copy of the source's elements (new GUIDs), columns and flags.
   DashboardBase(const wchar_t *name, DashboardBase *source);

   // Under m_mutex: the list emptied, or replaced by the elements moved out
   // of the array, with the delegate lists filled again.
   void replaceElements(ObjectArray<DashboardElement> *elements);
   void copyElementsFrom(DashboardBase *source);

   int32_t m_numColumns = 1;
   ObjectArray<DashboardElement> m_elements{0, 16, Ownership::True};

 private:
   void rebuildReferences();
   int findElement(const uuid &guid) const;
   void markElementsChanged();
   bool saveElements(db_handle_t *hdb);
   bool loadElements(db_handle_t *hdb);
   const DashboardElement *getScriptElement(int32_t index, const wchar_t *operation, const wchar_t *typeComplaint) const;
};

class Dashboard : public DashboardBase
{
 public:
   // For the tree load.
   Dashboard() = default;
   explicit Dashboard(const wchar_t *name) : DashboardBase(name) {}
   // An instance of a template, shown in the context of the object given.
   Dashboard(const wchar_t *name, uint32_t contextObjectId, DashboardBase *source);

   void fillMessageLocked(OVCPMessage *msg, uint32_t userId) override;
   uint32_t modifyFromMessageInternal(const OVCPMessage &msg, ClientSession *session) override;
   uint32_t modifyFromJSONInternal(json_t *data, GenericClientSession *session) override;
   int getObjectClass() const override { return OBJECT_DASHBOARD; }
   bool saveToDatabase(db_handle_t *hdb) override;
   bool deleteFromDatabase(db_handle_t *hdb) override;
   bool loadFromDatabase(db_handle_t *hdb, uint32_t id, db_statement_t **preparedStatements) override;
   json_t *toJson(uint32_t flags) override;

   int32_t getDisplayPriority() const;
   uint32_t getForcedContextObjectId() const;

   // Adds the dashboard to every candidate its filter 0 accepts and, while
   // unbinding is on, takes it from those it rejects; the dashboard itself
   // is not marked.
   void autobindPoll(PollerInfo *poller, ClientSession *session, uint32_t requestId) override;

 private:
   int32_t m_displayPriority = 0;
   uint32_t m_forcedContextObjectId = 0;
};

class DashboardTemplate : public DashboardBase
{
 public:
   // For the tree load.
   DashboardTemplate() = default;
   explicit DashboardTemplate(const wchar_t *name) : DashboardBase(name) {}

   void fillMessageLocked(OVCPMessage *msg, uint32_t userId) override;
   // A change of the elements or columns rewrites every instance.
   uint32_t modifyFromMessageInternal(const OVCPMessage &msg, ClientSession *session) override;
   int getObjectClass() const override { return OBJECT_DASHBOARDTEMPLATE; }
   bool saveToDatabase(db_handle_t *hdb) override;
   // The instances stay.
   bool deleteFromDatabase(db_handle_t *hdb) override;
   bool loadFromDatabase(db_handle_t *hdb, uint32_t id, db_statement_t **preparedStatements) override;
   json_t *toJson(uint32_t flags) override;

   // Empty when none; macros expand for each bound object, and an empty
   // expansion names the instance after its object. Cut to
   // MAX_NAME_TEMPLATE_LENGTH characters.
   String getNameTemplate() const;
   void setNameTemplate(const wchar_t *nameTemplate);
   // The instance dashboard made for the object; 0 when none.
   uint32_t getInstanceId(uint32_t objectId) const;
   int getInstanceCount() const;

   // Keeps one instance per candidate its filter 0 accepts (made, or
   // renamed as the name template now expands) and, while unbinding is
   // on, deletes the instances of those it rejects.
   void autobindPoll(PollerInfo *poller, ClientSession *session, uint32_t requestId) override;

 private:
   void keepInstances();
   // True when the instance map changed.
   bool bindInstance(const std::shared_ptr<NetObj> &object);
   // The object's entry goes; its instance is deleted on the "MAIN" pool.
   void unbindInstance(const std::shared_ptr<NetObj> &object);
   void createInstance(const std::shared_ptr<NetObj> &object, const String &instanceName);
   void renameInstance(const std::shared_ptr<NetObj> &instance, const std::shared_ptr<NetObj> &object, const String &instanceName);
   void rewriteInstances();
   bool saveInstances(db_handle_t *hdb);

   std::unordered_map<uint32_t, uint32_t> m_instances; // object id -> instance dashboard id
   SharedString m_nameTemplate;
};

class DashboardGroup : public AbstractContainer
{
 public:
   // For the tree load.
   DashboardGroup() = default;
   explicit DashboardGroup(const wchar_t *name) : AbstractContainer(name) {}

   int getObjectClass() const override { return OBJECT_DASHBOARDGROUP; }
   void postLoad() override;
   void calculateCompoundStatus(bool forcedRecalc) override;
   bool showThresholdSummary() const override { return false; }
};
