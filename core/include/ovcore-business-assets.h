// Assets: records of the physical inventory, each linked to the monitored
// object (or one hardware component of it) it describes. Deleting an object
// unlinks the assets that describe it.
//
// Thread-safety: any thread.
#pragma once

class Asset;
class ClientSession;
class NetObj;

// Unlinks the asset from its object or component; session (may be null)
// names who asked.
void UnlinkAsset(Asset *asset, ClientSession *session);
// Unlinks every asset linked to one of the object's components.
void UnlinkComponentAssets(NetObj *object);
