#include "ovcore-business-assetgroup.h"

#include <ovtext.h>

AssetGroup::AssetGroup(const wchar_t *groupName)
{
   wcslcpy(name, groupName, NAME_SIZE);
}
