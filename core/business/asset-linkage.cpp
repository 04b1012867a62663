#include "ovcore-business-assets.h"

void UpdateAssetLinkage(NetObj *, bool) {}

void UpdateComponentAssetLinkage(Node *) {}
