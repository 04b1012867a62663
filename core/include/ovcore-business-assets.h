// Assets: records of the physical inventory, each linked to the monitored
// object (or one hardware component of it) it describes. A link is held by
// the asset and, for whole-object links, by the object's asset identifier;
// an object has at most one such asset. Every link and unlink is written to
// the asset change log and announced by an event; with a session it is also
// audited. Deleting an object unlinks the assets that describe it.
//
// Thread-safety: any thread. Each side of a link changes under its own
// object's mutex; no lock spans a whole link or unlink.
#pragma once

#include "ovcore-business-asset-schema.h"

#include <ovarray.h>

#include <cstdint>
#include <memory>

class Asset;
class ClientSession;
class NetObj;

// Links the asset with the object, or with the object's component of that
// serial number (null or empty: the object itself), unlinking what either
// side was linked with before; nothing when the link exists already.
// session (may be null) names who asked.
void LinkAsset(Asset *asset, NetObj *object, const wchar_t *componentSerial, ClientSession *session);
// Unlinks the asset from its object or component; session (may be null)
// names who asked. A link to an object that no longer exists is cleared
// without record.
void UnlinkAsset(Asset *asset, ClientSession *session);
// The assets linked to one of the object's components, in index order.
std::unique_ptr<SharedObjectArray<NetObj>> GetComponentAssets(uint32_t objectId);
// Unlinks every asset linked to one of the object's components.
void UnlinkComponentAssets(NetObj *object);
// Copies the identification of the component (its serial number) or of the
// object (its serial number, else its MAC address) into the asset's
// attributes of those system types, in the user's name; the result of that
// property change.
AssetResult UpdateAssetIdentification(Asset *asset, NetObj *object, const wchar_t *componentSerial, uint32_t userId);

class Node;

// Links the object to the asset whose identification attributes match it,
// and the node's hardware components to the assets of their serial
// numbers (the configuration poll's end). Not built yet: nothing is linked.
void UpdateAssetLinkage(NetObj *object, bool matchByIdentity);
void UpdateComponentAssetLinkage(Node *node);
