// The debug tag of asset linkage, its conflict event, and the one lock of asset links: held across each link,
// unlink and automatic linkage pass, so that concurrent polls and requests never leave two
// assets linked with one object or one asset with two. It is recursive, as
// a pass links and unlinks, and is taken before the schema's lock and any
// object's lock.
#pragma once

#include <ovmutex.h>

class Asset;
class NetObj;

constexpr const wchar_t *ASSET_LINK_TAG = L"am.link";

Mutex &AssetLinkageMutex();

// The one report of an asset that matches object but is held by holder,
// whether the match is the whole object's or one of its components'.
void PostAssetLinkConflict(const NetObj &object, const Asset &asset, const NetObj &holder);

class AssetLinkageGuard
{
 public:
   AssetLinkageGuard() { AssetLinkageMutex().lock(); }
   ~AssetLinkageGuard() { AssetLinkageMutex().unlock(); }
   AssetLinkageGuard(const AssetLinkageGuard &) = delete;
   AssetLinkageGuard &operator=(const AssetLinkageGuard &) = delete;
};
