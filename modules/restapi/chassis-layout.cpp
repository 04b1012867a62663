// The layout of a chassis: the objects mounted in it that the user may
// read, with their placement.
#include "assets.h"
#include "object-reads.h"
#include "result-answers.h"

#include <ovcore-classes-chassis.h>
#include <ovcore-objects-classes.h>

int H_ObjectChassisLayout(Context *context)
{
   int status;
   std::shared_ptr<NetObj> object = FindReadableObjectForRequest(context, &status);
   if (object == nullptr)
      return status;
   if (object->getObjectClass() != OBJECT_CHASSIS)
      return 400;
   json_t *layout = static_cast<Chassis &>(*object).getChassisLayout(context->getUserId());
   return AnswerWithDocument(context, layout, 200);
}
