// Object listing and the reads of one object: its full form, its children
// and the explanation of its status; and the steps the object reads share.
#include "object-reads.h"
#include "object-filters.h"
#include "object-forms.h"

#include <ovcore-objects-indexes.h>
#include <ovcore-objects-lookup.h>
#include <ovlog.h>

#define DEBUG_TAG L"restapi"

std::shared_ptr<NetObj> FindReadableObjectForRequest(Context *context, int *status)
{
   uint32_t objectId = context->getPlaceholderValueAsUInt32(L"object-id", 0);
   if (objectId == 0)
   {
      *status = 400;
      return nullptr;
   }
   std::shared_ptr<NetObj> object = FindObjectById(objectId);
   if (object == nullptr)
   {
      *status = 404;
      return nullptr;
   }
   if (!object->checkAccessRights(context->getUserId(), OBJECT_ACCESS_READ))
   {
      *status = 403;
      return nullptr;
   }
   *status = 200;
   return object;
}

int AnswerForReadableObject(Context *context, const std::function<json_t *(NetObj &)> &build)
{
   int status;
   std::shared_ptr<NetObj> object = FindReadableObjectForRequest(context, &status);
   if (object == nullptr)
      return status;
   json_t *answer = build(*object);
   context->setJsonResponse(answer);
   json_decref(answer);
   return 200;
}

json_t *GetRequestDocumentOrLog(Context *context, const wchar_t *handlerName)
{
   json_t *request = context->getRequestDocument();
   if (request == nullptr)
      ovlog_debug_tag(DEBUG_TAG, 6, L"%ls: empty request", handlerName);
   return request;
}

int H_Objects(Context *context)
{
   uint32_t userId = context->getUserId();
   uint32_t parentId = context->getQueryParameterAsUInt32("parent", 0);
   String filter = NameFilterFromUTF8(context->getQueryParameter("filter"));
   std::unique_ptr<SharedObjectArray<NetObj>> objects = g_idxObjectById.getObjects([&](NetObj *object) {
      if (!IsObjectVisible(*object, userId) || !MatchesNameFilter(*object, filter))
         return false;
      return (parentId != 0) ? object->isDirectParent(parentId) : !object->hasAccessibleParents(userId, OBJECT_ACCESS_READ);
   });
   json_t *answer = ObjectSummariesWithRights(*objects, userId);
   context->setJsonResponse(answer);
   json_decref(answer);
   return 200;
}

int H_ObjectDetails(Context *context)
{
   return AnswerForReadableObject(context, [context](NetObj &object) { return ObjectFullJsonForUser(object, context->getUserId()); });
}

int H_ObjectChildren(Context *context)
{
   uint32_t userId = context->getUserId();
   ObjectClassSet classes = ClassSetFromList(context->getQueryParameter("class"));
   String filter = NameFilterFromUTF8(context->getQueryParameter("filter"));
   return AnswerForReadableObject(context, [&](NetObj &object) {
      std::unique_ptr<SharedObjectArray<NetObj>> children(object.getChildren(-1));
      json_t *answer = json_array();
      for (int i = 0; i < children->size(); i++)
      {
         NetObj *child = children->get(i);
         if (IsObjectVisible(*child, userId) && MatchesClassSet(*child, classes) && MatchesNameFilter(*child, filter))
            json_array_append_new(answer, ObjectFullJsonForUser(*child, userId));
      }
      return answer;
   });
}

int H_ObjectStatusExplanation(Context *context)
{
   return AnswerForReadableObject(context, [](NetObj &object) { return object.buildStatusExplanation(); });
}
