// The object a request addresses, readable by its user: what every handler
// that works on one object opens it with.
#pragma once

#include "restapi.h"

#include <ovcore-objects-netobj.h>

#include <functional>
#include <memory>

// The object of any class with this identifier, or null with the status to
// answer without body: 400 for identifier 0, 404 when no object has it or
// its deletion has begun, 403 when the user may not read it. The lookup of
// GetObjectForRequest, asking for read.
std::shared_ptr<NetObj> FindReadableObject(Context *context, uint32_t objectId, int *status);
// As above for the object the request's ":object-id" addresses (0 when it
// is no number).
std::shared_ptr<NetObj> FindReadableObjectForRequest(Context *context, int *status);

// The objects of the store, in identifier order, that are published, not
// deleted, accepted by properties, readable by the user and then accepted
// by placed, answered 200 as an array of summaries with the user's rights.
int AnswerObjectSummaries(Context *context, const std::function<bool(const NetObj &)> &properties,
                          const std::function<bool(const NetObj &)> &placed);

// The common steps of a read of one object: the answer is 200 with the
// document that build makes of the object (the handler's to release here),
// or the lookup's status without body.
int AnswerForReadableObject(Context *context, const std::function<json_t *(NetObj &)> &build);
