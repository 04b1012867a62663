// What the handlers of the object reads share beyond the object forms: the
// object that a request's ":object-id" addresses, readable by its user.
#pragma once

#include "restapi.h"

#include <ovcore-objects-netobj.h>

#include <memory>

// The addressed object of any class, or null with the status to answer
// without body: 400 for identifier 0 or no number, 404 when no object has
// it, 403 when the user may not read it.
std::shared_ptr<NetObj> FindReadableObjectForRequest(Context *context, int *status);
