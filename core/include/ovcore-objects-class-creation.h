// The creation entries of the classes a client builds from the request's
// name alone or whose constructor reads its own attributes from the
// request, one function template for each request form, so that a folder
// registers such a class with one line a form.
//
// Thread-safety: as the steps of ovcore-objects-create-steps.h.
#pragma once

#include "ovcore-objects-create-steps.h"
#include "ovcore-objects-memory.h"

class OVCPMessage;
typedef struct json_t json_t;

template <typename Object, bool calculateStatus>
std::shared_ptr<NetObj> CreateNamedObject(const NewObjectRequest &r, const OVCPMessage &, OVCPMessage *, uint32_t *rcc)
{
   return InsertNewObject(MakeObject<Object>(r.name.cstr()), calculateStatus, rcc);
}

template <typename Object, bool calculateStatus>
std::shared_ptr<NetObj> CreateNamedObject(NewObjectRequest *r, json_t *, json_t **, uint32_t *rcc)
{
   return InsertNewObject(MakeObject<Object>(r->name.cstr()), calculateStatus, rcc);
}

template <typename Object, bool calculateStatus>
std::shared_ptr<NetObj> CreateObjectReadingRequest(const NewObjectRequest &r, const OVCPMessage &request, OVCPMessage *, uint32_t *rcc)
{
   return InsertNewObject(MakeObject<Object>(r.name.cstr(), request), calculateStatus, rcc);
}

template <typename Object, bool calculateStatus>
std::shared_ptr<NetObj> CreateObjectReadingRequest(NewObjectRequest *r, json_t *request, json_t **, uint32_t *rcc)
{
   return InsertNewObject(MakeObject<Object>(r->name.cstr(), request), calculateStatus, rcc);
}
