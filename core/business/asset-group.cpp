// An asset group, a folder of the asset tree; so far it holds only its name.
#include "ovcore-business-assetgroup.h"

#include <ovtext.h>

AssetGroup::AssetGroup(const wchar_t *groupName)
{
   wcslcpy(name, groupName, NAME_SIZE);
}
