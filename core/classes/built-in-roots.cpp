// The seven built-in roots, created once when the object store starts.
#include "ovcore-classes-roots.h"
#include "ovcore-objects-insert.h"

std::shared_ptr<Network> g_entireNetwork;
std::shared_ptr<ServiceRoot> g_infrastructureServiceRoot;
std::shared_ptr<TemplateRoot> g_templateRoot;
std::shared_ptr<AssetRoot> g_assetRoot;
std::shared_ptr<NetworkMapRoot> g_mapRoot;
std::shared_ptr<DashboardRoot> g_dashboardRoot;
std::shared_ptr<BusinessServiceRoot> g_businessServiceRoot;

template <typename Root> static void CreateRoot(std::shared_ptr<Root> *root)
{
   *root = std::make_shared<Root>();
   NetObjInsert(*root, false, false);
}

void CreateBuiltInRoots()
{
   CreateRoot(&g_entireNetwork);
   CreateRoot(&g_infrastructureServiceRoot);
   CreateRoot(&g_templateRoot);
   CreateRoot(&g_mapRoot);
   CreateRoot(&g_dashboardRoot);
   CreateRoot(&g_assetRoot);
   CreateRoot(&g_businessServiceRoot);
}
