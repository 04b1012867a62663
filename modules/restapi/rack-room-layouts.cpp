// A rack's layout and a room's floor plan, each with the children the user
// may read.
#include "object-requests.h"
#include "rack-room-layouts.h"
#include "result-answers.h"

#include <ovcore-business-rack.h>
#include <ovcore-business-room.h>
#include <ovcore-objects-access-rights.h>
#include <ovcore-objects-lookup.h>

int H_RackLayoutGet(Context *context)
{
   uint32_t objectId = context->getPlaceholderValueAsUInt32(L"object-id", 0);
   if (objectId == 0)
      return 400;
   // A rack whose deletion has begun still shows what it holds.
   std::shared_ptr<NetObj> object = FindObjectById(objectId);
   if (object == nullptr)
      return 404;
   if (!object->checkAccessRights(context->getUserId(), OBJECT_ACCESS_READ))
      return 403;
   if (object->getObjectClass() != OBJECT_RACK)
      return 400;
   return AnswerWithDocument(context, static_cast<Rack &>(*object).getRackLayout(context->getUserId()), 200);
}

int H_RoomFloorPlanGet(Context *context)
{
   int status;
   std::shared_ptr<NetObj> object = GetObjectForRequest(context, OBJECT_ACCESS_READ, OBJECT_ACCESS_READ, &status);
   if (object == nullptr)
      return status;
   if (object->getObjectClass() != OBJECT_ROOM)
   {
      context->setErrorResponse("Object is not a room");
      return 400;
   }
   return AnswerWithDocument(context, static_cast<Room &>(*object).getFloorPlan(context->getUserId()), 200);
}
