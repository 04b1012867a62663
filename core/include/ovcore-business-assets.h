// Assets: records of the physical inventory, each linked to the monitored
// object (or one hardware component of it) it describes. A link is held by
// the asset and, for whole-object links, by the object's asset identifier;
// an object has at most one such asset. Every link and unlink is written to
// the asset change log and announced by an event; with a session it is also
// audited. Deleting an object unlinks the assets that describe it.
//
// Thread-safety: any thread. One recursive linkage lock spans each link,
// unlink, identification update and automatic linkage pass, so concurrent
// polls and requests leave at most one asset per object; each side of a
// link changes under its own object's mutex within it.
#pragma once

#include "ovcore-business-asset-schema.h"

#include <ovarray.h>

#include <cstdint>
#include <memory>

class Asset;
class GenericClientSession;
class NetObj;

// Links the asset with the object, or with the object's component of that
// serial number (null or empty: the object itself), unlinking what either
// side was linked with before; nothing when the link exists already.
// session (may be null) names who asked.
void LinkAsset(Asset *asset, NetObj *object, const wchar_t *componentSerial, GenericClientSession *session);
// Unlinks the asset from its object or component; session (may be null)
// names who asked. A link to an object that no longer exists is cleared
// without record.
void UnlinkAsset(Asset *asset, GenericClientSession *session);
// The assets linked to one of the object's components, in index order.
std::unique_ptr<SharedObjectArray<NetObj>> GetComponentAssets(uint32_t objectId);
// Unlinks every asset linked to one of the object's components.
void UnlinkComponentAssets(NetObj *object);
// Unlinks the asset of the object and those of its components; a step of
// every object's deletion.
void UnlinkAssetsOfDeletedObject(NetObj &object);
// Copies the identification of the component (its serial number) or of the
// object (its serial number, else its MAC address) into the asset's
// attributes of those system types, in the user's name; the result of that
// property change.
AssetResult UpdateAssetIdentification(Asset *asset, NetObj *object, const wchar_t *componentSerial, uint32_t userId);
// The first asset whose property of that attribute equals the value exactly.
std::shared_ptr<Asset> FindAssetByPropertyValue(const wchar_t *attribute, const wchar_t *value);

// The configuration poll's end. Links the object to the asset whose Serial
// attribute holds the object's serial number or, for an object without
// one and when macMatchAllowed, whose MacAddress attribute holds its MAC
// address; an asset the object no longer matches is unlinked, and a match
// that another object holds raises SYS_ASSET_LINK_CONFLICT and stays
// where it is. Without the attribute a path needs that path is skipped,
// so a link made by hand stays.
void UpdateAssetLinkage(NetObj *object, bool macMatchAllowed);
// Links the node's hardware components to the assets of their serial
// numbers and unlinks the assets of components the node no longer lists.
// A node is taken as the object it is, as nodes sit in a layer above.
void UpdateComponentAssetLinkage(NetObj *node);
// Unlinks assets and objects whose links do not point at each other; the
// syncer saves the repaired sides. A step of the store's activation.
void RepairAssetLinks();
