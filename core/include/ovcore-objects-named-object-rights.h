// The rights a request needs on an object it names beside the one it acts
// on (a node's poller or proxy, an item's source node, a rack, ...): the
// request acts through that object, so a user who may change one object
// cannot reach through it to an object the user may not use. Shared by the
// client protocol and the web API so that both refuse the same names.
//
// Thread-safety: any thread; nothing is locked across the call.
#pragma once

#include "ovcore-objects-netobj.h"

#include <cstdint>
#include <memory>

// The object of that identifier when the user lacks the rights on it; null
// for 0, for an identifier of no object (left to the request's own
// checks) and for an object on which the user holds them.
std::shared_ptr<NetObj> FindUnusableNamedObject(uint32_t userId, uint32_t id, uint64_t rights);
