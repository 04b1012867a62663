// The lists of other objects an object names, each replaced whole by a
// JSON array of identifiers: its associated dashboards and the objects it
// trusts.
#include "object-attributes.h"
#include "object-requests.h"
#include "result-answers.h"

#include <ovcore-objects-access-rights.h>
#include <ovcore-objects-lookup.h>

#include <cstdio>
#include <functional>
#include <memory>

namespace
{
// 0 with the identifiers when the body is an array of integers, else 400
// with the reason left in the context.
int ParseObjectIdList(Context *context, IntegerArray<uint32_t> *ids)
{
   json_t *body = context->getRequestDocument();
   if (body == nullptr)
   {
      context->setErrorResponse("Request body must be a JSON array");
      return 400;
   }
   if (!json_is_array(body))
   {
      context->setErrorResponse("Request body must be a JSON array of object identifiers");
      return 400;
   }
   size_t index;
   json_t *element;
   json_array_foreach(body, index, element)
   {
      if (!json_is_integer(element))
      {
         context->setErrorResponse("Object identifier list must contain only integers");
         return 400;
      }
      // Cut to 32 bits, a number beyond them would name another object.
      json_int_t id = json_integer_value(element);
      if ((id < 0) || (id > static_cast<json_int_t>(UINT32_MAX)))
      {
         context->setErrorResponse("Object identifier out of range");
         return 400;
      }
      ids->add(static_cast<uint32_t>(id));
   }
   return 0;
}

// The reason the object cannot trust one of the objects, or 0 when it can
// trust them all.
int CheckTrustedObjects(Context *context, const NetObj &object, const IntegerArray<uint32_t> &ids)
{
   for (int i = 0; i < ids.size(); i++)
   {
      uint32_t id = ids.get(i);
      if (id == object.getId())
      {
         context->setErrorResponse("Cannot trust object itself");
         return 400;
      }
      if (FindObjectById(id) == nullptr)
      {
         char reason[64];
         snprintf(reason, sizeof(reason), "Trusted object %u not found", id);
         context->setErrorResponse(reason);
         return 400;
      }
   }
   return 0;
}

// The common course of both lists: the object opened for modification,
// the list read and checked, stored, audited with the object before and
// after and the changed object answered.
int ReplaceObjectIdList(Context *context, const std::function<int(const NetObj &, const IntegerArray<uint32_t> &)> &check,
                        const std::function<void(NetObj &, const IntegerArray<uint32_t> &)> &store, const wchar_t *auditText)
{
   int status;
   std::shared_ptr<NetObj> object = GetObjectForRequest(context, OBJECT_ACCESS_MODIFY, OBJECT_ACCESS_MODIFY, &status);
   if (object == nullptr)
      return status;
   IntegerArray<uint32_t> ids;
   status = ParseObjectIdList(context, &ids);
   if (status == 0)
      status = check(*object, ids);
   if (status != 0)
      return status;

   json_t *oldValue = ObjectAuditJson(*object);
   store(*object, ids);
   AuditObjectChange(context, *object, oldValue, auditText);
   if (!StoreObjectChange(context, object))
      return 503;
   return AnswerWithDocument(context, ChangedObjectJson(*object, context->getUserId()), 200);
}
} // namespace

int H_ObjectDashboardsSet(Context *context)
{
   // The identifiers are stored as given, without looking them up.
   return ReplaceObjectIdList(
       context, [](const NetObj &, const IntegerArray<uint32_t> &) { return 0; },
       [](NetObj &object, const IntegerArray<uint32_t> &ids) { object.setDashboards(ids); },
       L"Associated dashboards of object %ls [%u] changed");
}

int H_ObjectTrustedObjectsSet(Context *context)
{
   return ReplaceObjectIdList(
       context, [context](const NetObj &object, const IntegerArray<uint32_t> &ids) { return CheckTrustedObjects(context, object, ids); },
       [](NetObj &object, const IntegerArray<uint32_t> &ids) { object.setTrustedObjects(ids); },
       L"Trusted objects of object %ls [%u] changed");
}
