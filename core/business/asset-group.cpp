// An asset group, a folder of the asset tree whose status is always normal.
#include "ovcore-business-assetgroup.h"

AssetGroup::AssetGroup() = default;

AssetGroup::AssetGroup(const wchar_t *groupName) : AbstractContainer(groupName) {}

void AssetGroup::calculateCompoundStatus(bool)
{
   setCompoundStatus(STATUS_NORMAL);
}
