// An asset group, a folder of the asset tree whose status is always normal, and its step of the
// tree load.
#include "ovcore-business-assetgroup.h"
#include "ovcore-objects-class-loaders.h"
#include "ovcore-objects-memory.h"

AssetGroup::AssetGroup() = default;

AssetGroup::AssetGroup(const wchar_t *groupName) : AbstractContainer(groupName) {}

void AssetGroup::calculateCompoundStatus(bool)
{
   setCompoundStatus(STATUS_NORMAL);
}

static std::shared_ptr<NetObj> CreateAssetGroup()
{
   return MakeObject<AssetGroup>();
}

void RegisterAssetGroupLoader()
{
   RegisterObjectClassLoader({L"asset group", L"object_containers WHERE object_class=17", CreateAssetGroup});
}
