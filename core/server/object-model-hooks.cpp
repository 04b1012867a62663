// The object model's hooks into the subsystems above it, installed in the
// order read here.
#include "ovcore-server-object-classes.h"

#include "ovcore-ai-memory.h"
#include "ovcore-business-assets.h"
#include "ovcore-business-physical-links.h"
#include "ovcore-business-rack-extent-check.h"
#include "ovcore-classes-address-lookups.h"
#include "ovcore-classes-interface-links.h"
#include "ovcore-classes-roots.h"
#include "ovcore-classes-zone-proxy-selector.h"
#include "ovcore-datacoll-cache-loader.h"
#include "ovcore-datacoll-macros.h"
#include "ovcore-datacoll-template-updates.h"
#include "ovcore-events-object-changes.h"
#include "ovcore-events.h"
#include "ovcore-nodes-address-lookups.h"
#include "ovcore-nodes-classes-access.h"
#include "ovcore-nodes-dependencies.h"
#include "ovcore-nodes.h"
#include "ovcore-objects-activation-steps.h"
#include "ovcore-objects-built-in-roots.h"
#include "ovcore-objects-deletion-steps.h"
#include "ovcore-objects-syncer-steps.h"
#include "ovcore-objects-user-directory.h"
#include "ovcore-script-objects-object-scripting.h"
#include "ovcore-script-objects.h"
#include "ovcore-security-users.h"
#include "ovcore-security.h"
#include "ovcore-sessions-object-model-access.h"

void RegisterObjectModelHooks()
{
   InstallClassAddressLookups();
   InstallZoneProxySelector();
   InstallNodeAddressLookups();
   InstallNodeDependencyTest();
   InstallClassesNodeAccess();
   SetBuiltInRootsFactory(CreateBuiltInRoots);
   SetUserDirectory({CheckUserMembership, ResolveUserId});
   RegisterAIMemoryObjectCleaner();
   RegisterEventObjectHooks();
   InstallEventMacroSource();
   InstallObjectChangeEvents();
   ConnectObjectModelSessionAccess();
   InstallObjectScripting();
   InstallRackExtentCheck();
   SetInterfacePhysicalLinkRemoval(DeleteObjectPhysicalLinks);
   AddObjectStoreActivationStep(StartCacheLoader);
   AddObjectStoreActivationStep(StartTemplateUpdateThread);
   AddObjectStoreActivationStep(RepairAssetLinks);
   AddObjectStoreActivationStep(UpdateConfigBackupStatuses);
   AddObjectDeletionStep(UnlinkAssetsOfDeletedObject);
   AddSyncerSaveStep({L"user database", SaveUsers});
   AddSyncerSaveStep({L"OVSL persistent storage", SavePersistentStorage});
}
