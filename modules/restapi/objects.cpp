// Object listing and the reads of one object: its full form, its children
// and the explanation of its status; and the steps the object reads share.
#include "object-reads.h"
#include "object-requests.h"
#include "result-answers.h"
#include "object-filters.h"
#include "object-forms.h"

#include <ovcore-objects-indexes.h>


std::shared_ptr<NetObj> FindReadableObject(Context *context, uint32_t objectId, int *status)
{
   return GetObjectById(context, objectId, OBJECT_ACCESS_READ, OBJECT_ACCESS_READ, status);
}

std::shared_ptr<NetObj> FindReadableObjectForRequest(Context *context, int *status)
{
   return GetObjectForRequest(context, OBJECT_ACCESS_READ, OBJECT_ACCESS_READ, status);
}

int AnswerForReadableObject(Context *context, const std::function<json_t *(NetObj &)> &build)
{
   int status;
   std::shared_ptr<NetObj> object = FindReadableObjectForRequest(context, &status);
   if (object == nullptr)
      return status;
   json_t *answer = build(*object);
   return AnswerWithDocument(context, answer, 200);
}

// Written as the walk meets them, with one rights check per object, made
// only of objects whose properties match.
int AnswerObjectSummaries(Context *context, const std::function<bool(const NetObj &)> &properties,
                          const std::function<bool(const NetObj &)> &placed)
{
   uint32_t userId = context->getUserId();
   JsonTextWriter out(64 * 1024);
   out.beginArray();
   g_idxObjectById.forEach([&](NetObj *object) {
      if (object->isUnpublished() || object->isDeleted() || !properties(*object))
         return EnumerationCallbackResult::CONTINUE;
      uint64_t rights = object->getUserRights(userId);
      if (IsObjectVisibleWithRights(*object, rights) && placed(*object))
         WriteObjectSummaryWithRights(out, *object, rights);
      return EnumerationCallbackResult::CONTINUE;
   });
   out.endArray();
   return AnswerWithText(context, out, 200);
}

int H_Objects(Context *context)
{
   uint32_t userId = context->getUserId();
   uint32_t parentId = context->getQueryParameterAsUInt32("parent", 0);
   NameFilter filter(context->getQueryParameter("filter"));
   return AnswerObjectSummaries(
       context, [&](const NetObj &object) { return filter.matches(object); },
       [&](const NetObj &object) {
          return (parentId != 0) ? object.isDirectParent(parentId) : !object.hasAccessibleParents(userId, OBJECT_ACCESS_READ);
       });
}

int H_ObjectDetails(Context *context)
{
   return AnswerForReadableObject(context, [context](NetObj &object) { return ObjectFullJsonForUser(object, context->getUserId()); });
}

int H_ObjectChildren(Context *context)
{
   uint32_t userId = context->getUserId();
   ObjectClassSet classes = ClassSetFromList(context->getQueryParameter("class"));
   NameFilter filter(context->getQueryParameter("filter"));
   return AnswerForReadableObject(context, [&](NetObj &object) {
      std::unique_ptr<SharedObjectArray<NetObj>> children(object.getChildren(-1));
      json_t *answer = json_array();
      for (int i = 0; i < children->size(); i++)
      {
         NetObj *child = children->get(i);
         if (IsObjectVisible(*child, userId) && MatchesClassSet(*child, classes) && filter.matches(*child))
            json_array_append_new(answer, ObjectFullJsonForUser(*child, userId));
      }
      return answer;
   });
}

int H_ObjectStatusExplanation(Context *context)
{
   return AnswerForReadableObject(context, [](NetObj &object) { return object.buildStatusExplanation(); });
}
