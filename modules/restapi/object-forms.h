// The JSON forms in which every route group of the web API shows objects:
// the summary, the effective rights of a user, the full form and the
// partial form of an object seen only through a map or dashboard; and the
// rule that decides which objects a listing shows at all.
//
// Every form is a new JSON object for the caller. Each reads the object
// through its own accessors, so the object may change between two fields.
#pragma once

#include <ovcore-objects-netobj.h>

#include <jansson.h>
#include <ovjson-writer.h>

#include <cstdint>
#include <ctime>


// Listings skip objects still unpublished, deleted or unreadable.
bool IsObjectVisible(const NetObj &object, uint32_t userId);
// The same for a listing that has the user's rights on the object at hand.
bool IsObjectVisibleWithRights(const NetObj &object, uint64_t rights);

json_t *ObjectSummaryToJson(const NetObj &object);
// The summary with "effectiveRights" from the mask, written as one value;
// the form ObjectSummaryWithRights builds.
void WriteObjectSummaryWithRights(JsonTextWriter &out, const NetObj &object, uint64_t rights);
// One boolean per object access right, true where the mask has its bit.
json_t *AccessMaskToJson(uint64_t accessMask);
// Adds "effectiveRights" for the user's rights on the object.
void AddEffectiveRights(json_t *json, const NetObj &object, uint32_t userId);
json_t *ObjectSummaryWithRights(const NetObj &object, uint32_t userId);
// The object's own form with "effectiveRights" from the mask; access
// credentials only for a mask that may modify the object or read them.
json_t *ObjectFullJson(NetObj &object, uint64_t accessMask);
json_t *ObjectFullJsonForUser(NetObj &object, uint32_t userId);
// What a user who may not read the object learns through a delegate: the
// summary and the mask's rights, a few map properties, "partial": true.
json_t *PartialObjectDetails(const NetObj &object, uint64_t accessMask);
