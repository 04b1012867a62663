// An object's access list: who holds which rights on it, and whether it
// inherits its parents' lists; read, and replaced whole.
#include "object-properties.h"
#include "object-requests.h"
#include "result-answers.h"

#include <ovrcc.h>

int H_ObjectAccessRightsGet(Context *context)
{
   int status;
   std::shared_ptr<NetObj> object = GetObjectForRequest(context, OBJECT_ACCESS_READ, OBJECT_ACCESS_READ, &status);
   if (object == nullptr)
      return status;
   return AnswerWithDocument(context, object->accessListToJson(), 200);
}

int H_ObjectAccessRightsUpdate(Context *context)
{
   // Both rights are needed, so both alternatives ask for both.
   constexpr uint64_t rights = OBJECT_ACCESS_MODIFY | OBJECT_ACCESS_ACL;
   int status;
   std::shared_ptr<NetObj> object = GetObjectForRequest(context, rights, rights, &status);
   if (object == nullptr)
      return status;
   json_t *document = RequireObjectDocument(context, "H_ObjectAccessRightsUpdate");
   if (document == nullptr)
      return 400;
   json_t *oldValue = object->accessListToJson();
   if (object->updateAccessListFromJson(document) != RCC_SUCCESS)
   {
      json_decref(oldValue);
      context->setErrorResponse("Invalid access list in request");
      return 400;
   }
   json_t *newValue = object->accessListToJson();
   context->writeAuditLogWithValues(L"OBJECTS", true, object->getId(), oldValue, newValue, L"Modified access rights of object %ls [%u]",
                                    object->getName(), object->getId());
   json_decref(oldValue);
   if (!StoreObjectChange(context, object))
   {
      json_decref(newValue);
      return 503;
   }
   return AnswerWithDocument(context, newValue, 200);
}
