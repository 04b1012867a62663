// The object store's start: the status calculation defaults and the built-in root objects, and the
// process-wide object settings (management node, server cluster object, loading flag).
#include "ovcore-classes-roots.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-objects-status.h"
#include "ovcore-objects-insert.h"
#include "ovcore-objects.h"

#include <ovlog.h>

uint32_t g_dwMgmtNode = 0;
uint32_t g_serverClusterObjectId = 0;
bool g_objectsLoading = false;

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

void InitObjects()
{
   LoadStatusCalculationDefaults();
   CreateRoot(&g_entireNetwork);
   CreateRoot(&g_infrastructureServiceRoot);
   CreateRoot(&g_templateRoot);
   CreateRoot(&g_mapRoot);
   CreateRoot(&g_dashboardRoot);
   CreateRoot(&g_assetRoot);
   CreateRoot(&g_businessServiceRoot);
   ovlog_debug_tag(L"obj.init", 1, L"Built-in objects created");
}
