// Linking objects and their hardware components to the assets that match them at the end of
// the configuration poll; not built yet, so nothing is linked.
#include "ovcore-business-assets.h"

void UpdateAssetLinkage(NetObj *, bool) {}

void UpdateComponentAssetLinkage(Node *) {}
