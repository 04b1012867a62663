// The built-in roots every object tree hangs from, each with a fixed
// identifier and initial name: the entire network (zones and subnets, which
// the tree load links under it) and the universal roots of infrastructure
// services, templates, assets, network maps, dashboards and business
// services. A universal root keeps its children's identifiers in
// "container_members" and links them again after the tree load. The roots
// of templates, assets, dashboards and business services are always of
// normal status whatever their children's; the network maps root shows
// normal where its children would make it unknown.
//
// Ownership: InitObjects creates the seven roots once (CreateBuiltInRoots) and the globals below
// hold them for the life of the process.
//
// Thread-safety: as NetObj; the stored child list is written by the load and
// read by postLoad, both on the start-up thread.
#pragma once

#include "ovcore-objects-netobj.h"

#include <ovarray.h>

class Network : public NetObj
{
 public:
   Network();

   int getObjectClass() const override { return OBJECT_NETWORK; }
   bool isMaintenanceApplicable() const override { return true; }
   bool showThresholdSummary() const override { return true; }
   bool isContainerObject() const override { return true; }
   using NetObj::loadFromDatabase;
   // The stored properties; without stored rows the root keeps its initial
   // ones and is written by the next save.
   bool loadFromDatabase(db_handle_t *hdb, db_statement_t **preparedStatements);
};

class UniversalRoot : public NetObj
{
 public:
   bool saveToDatabase(db_handle_t *hdb) override;
   using NetObj::loadFromDatabase;
   // The stored properties and child list; without stored rows the root
   // keeps its initial properties and is written by the next save.
   bool loadFromDatabase(db_handle_t *hdb, db_statement_t **preparedStatements);
   void postLoad() override;

 protected:
   UniversalRoot(uint32_t rootId, const wchar_t *rootName);

 private:
   IntegerArray<uint32_t> m_storedChildren;
};

// A root whose status is normal whatever its children show.
class NormalStatusRoot : public UniversalRoot
{
 public:
   void calculateCompoundStatus(bool forcedRecalc) override;

 protected:
   NormalStatusRoot(uint32_t rootId, const wchar_t *rootName);
};

class ServiceRoot : public UniversalRoot
{
 public:
   ServiceRoot();
   int getObjectClass() const override { return OBJECT_SERVICEROOT; }
   OVSL_Value *createOVSLObject(OVSL_VM *vm) override;
   bool isMaintenanceApplicable() const override { return true; }
   bool showThresholdSummary() const override { return true; }
   bool isContainerObject() const override { return true; }
};

class TemplateRoot : public NormalStatusRoot
{
 public:
   TemplateRoot();
   int getObjectClass() const override { return OBJECT_TEMPLATEROOT; }
};

class AssetRoot : public NormalStatusRoot
{
 public:
   AssetRoot();
   int getObjectClass() const override { return OBJECT_ASSETROOT; }
};

class NetworkMapRoot : public UniversalRoot
{
 public:
   NetworkMapRoot();
   int getObjectClass() const override { return OBJECT_NETWORKMAPROOT; }
   void calculateCompoundStatus(bool forcedRecalc) override;
};

class DashboardRoot : public NormalStatusRoot
{
 public:
   DashboardRoot();
   int getObjectClass() const override { return OBJECT_DASHBOARDROOT; }
};

class BusinessServiceRoot : public NormalStatusRoot
{
 public:
   BusinessServiceRoot();
   int getObjectClass() const override { return OBJECT_BUSINESSSERVICEROOT; }
};

extern std::shared_ptr<Network> g_entireNetwork;
extern std::shared_ptr<ServiceRoot> g_infrastructureServiceRoot;
extern std::shared_ptr<TemplateRoot> g_templateRoot;
extern std::shared_ptr<AssetRoot> g_assetRoot;
extern std::shared_ptr<NetworkMapRoot> g_mapRoot;
extern std::shared_ptr<DashboardRoot> g_dashboardRoot;
extern std::shared_ptr<BusinessServiceRoot> g_businessServiceRoot;

// Creates the seven roots and inserts them into the store.
void CreateBuiltInRoots();

// A node that found no parent (an address in 127.0.0.0/8 seeks no subnet)
// would inherit from nothing, and only the system account could reach it.
// It takes the access list of the entire network, where its creation was
// allowed, so whoever could create it there holds the same rights on it;
// an entry the node already has comes later and wins over the root's.
// False, with nothing changed, when the object is not such a node.
bool GiveUnboundNodeTheRootsRights(NetObj &object);
