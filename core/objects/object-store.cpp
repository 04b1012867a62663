// The object store's start: the status calculation defaults and the built-in root objects, and the
// process-wide object settings (management node, server cluster object, loading flag).
#include "ovcore-objects-built-in-roots.h"
#include "ovcore-objects-status.h"
#include "ovcore-objects.h"

#include <ovlog.h>

uint32_t g_dwMgmtNode = 0;
uint32_t g_serverClusterObjectId = 0;
bool g_objectsLoading = false;

static BuiltInRootsFactory s_builtInRootsFactory = nullptr;

void SetBuiltInRootsFactory(BuiltInRootsFactory factory)
{
   s_builtInRootsFactory = factory;
}

void InitObjects()
{
   LoadStatusCalculationDefaults();
   if (s_builtInRootsFactory != nullptr)
      s_builtInRootsFactory();
   ovlog_debug_tag(L"obj.init", 1, L"Built-in objects created");
}
