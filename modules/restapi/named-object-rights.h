// The objects a changing document names beside the object it changes: a
// node's poller and its SNMP and agent proxies, the rack or chassis a node
// or chassis is placed in, a collection item's source node and related
// object. A change acts through them (a proxy talks to the device, a source
// node collects for the item, a rack takes the node as a child), so each
// newly named one needs the rights the change needs on its own object; a
// reference that stays as it was, 0, or an object that does not exist is
// left to the object's own checks.
#pragma once

#include "restapi.h"

#include <ovcore-objects-netobj.h>

#include <jansson.h>

class DCObject;

// 403 with the reason for the first newly named object of a node's or a
// chassis' change (in the form ApplyJsonPatch applies) on which the user
// lacks rights; 0 when there is none or the object is of another class.
int RefuseUnusableObjectReferences(Context *context, NetObj &object, json_t *change, uint64_t rights);
// The same for the document that creates an object of the class it names,
// which has nothing in place yet.
int RefuseUnusableReferencesOfNewObject(Context *context, json_t *request, uint64_t rights);
// The same for an item's document; item is null for a new item.
int RefuseUnusableItemReferences(Context *context, DCObject *item, json_t *document, uint64_t rights);
