// What the collected-data handlers share: the opening of the requests on
// one object's data collection, and the time form of collected values.
#pragma once

#include "restapi.h"
#include "result-answers.h"

#include <ovcore-objects-netobj.h>

class DCObject;

#include <cstdint>
#include <memory>

// Reads the "object-id" placeholder, finds the object and checks that the
// user may read it and, with requireTarget, that it collects data itself.
// 0 with the object set, or the status that ends the request, its body
// written.
int OpenDataCollectionObject(Context *context, bool requireTarget, std::shared_ptr<NetObj> *object);

// Reads the "dci-id" placeholder and finds the object's item of that
// identifier that the user may see, which must be of the type
// (DCO_TYPE_ITEM or DCO_TYPE_TABLE); wrongType is the reason told for one
// of the other type. 0 with the item set, or the status that ends the
// request, its body written. object must be a data collection target.
int FindRequestedDci(Context *context, NetObj &object, int type, const char *wrongType, std::shared_ptr<DCObject> *dci);

// About the length of one item's last-value report, to size the answers.
constexpr size_t LAST_VALUE_BYTES = 512;

// An object or item identifier as a JSON integer of 1..4294967295; 0 for any
// other value.
uint32_t JsonIdentifier(json_t *value);

