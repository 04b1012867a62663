// What creating an object on a client's behalf asks of assets, in either
// request form: the checks of a new asset's attributes, and the links
// between a new object and the assets describing it or described by it.
//
// Thread-safety: runs on the caller's thread and takes no lock of its own;
// the indexes and the objects lock themselves.
#pragma once

#include <ovstring.h>
#include <ovstrmap.h>

#include <cstdint>
#include <memory>
#include <utility>

class GenericClientSession;
class NetObj;
struct NewObjectRequest;

// Empty when every mandatory asset attribute has a value.
String FindMissingMandatoryAssetAttribute(const StringMap &properties);
// The result code and text of the first value its attribute refuses, else
// success.
std::pair<uint32_t, String> ValidateAssetProperties(const StringMap &properties);
// Links the new object to the asset describing it and a new asset to the
// object or component it describes, filling its attributes from it;
// linkSession (may be null) is named in the links' audit records. The
// result of copying the identification into the new asset, which does
// not stop the link.
std::pair<uint32_t, String> LinkNewObjectToAssets(const NewObjectRequest &r, const std::shared_ptr<NetObj> &object,
                                                  GenericClientSession *linkSession, uint32_t userId);
