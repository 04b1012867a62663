// The asset that describes a polled object takes what the object's
// configuration poll found, after the linkage the asset layer registered.
#include "ovcore-objects-netobj.h"
#include "ovcore-objects-pollable.h"
#include "ovcore-objects-lookup.h"

void Pollable::autoFillAssetProperties()
{
   uint32_t assetId = m_owner->getAssetId();
   if (assetId == 0)
      return;
   std::shared_ptr<NetObj> asset = FindObjectById(assetId, OBJECT_ASSET);
   if (asset == nullptr)
      return;
   m_owner->sendPollerMsg(L"Updating asset properties\r\n");
   asset->autoFillProperties();
}

static AssetLinkageHook s_assetLinkage = nullptr;

void SetAssetLinkageHook(AssetLinkageHook hook)
{
   s_assetLinkage = hook;
}

void Pollable::updateAssets()
{
   if (s_assetLinkage != nullptr)
      s_assetLinkage(m_owner, true);
   autoFillAssetProperties();
}
