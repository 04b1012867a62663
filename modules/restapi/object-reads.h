// What the handlers of the object reads share beyond the object forms: the
// object that a request's ":object-id" addresses, readable by its user, and
// the request document that a search, query or bulk read needs.
#pragma once

#include "restapi.h"

#include <ovcore-objects-netobj.h>

#include <functional>
#include <memory>

// The addressed object of any class, or null with the status to answer
// without body: 400 for identifier 0 or no number, 404 when no object has
// it, 403 when the user may not read it.
std::shared_ptr<NetObj> FindReadableObjectForRequest(Context *context, int *status);

// The common steps of a read of one object: the answer is 200 with the
// document that build makes of the object (the handler's to release here),
// or the lookup's status without body.
int AnswerForReadableObject(Context *context, const std::function<json_t *(NetObj &)> &build);

// The request document, or null after logging the handler's empty request;
// the handler then answers 400 without body.
json_t *GetRequestDocumentOrLog(Context *context, const wchar_t *handlerName);
