#include "ovcore-business-assets.h"

void UnlinkAsset(Asset *, ClientSession *) {}

void UnlinkComponentAssets(NetObj *) {}
