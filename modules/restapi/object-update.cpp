// The general change of an object's properties, also open to users who may
// only edit its comments.
#include "object-properties.h"
#include "object-requests.h"

#include <cstring>

namespace
{
bool ChangesCommentsOnly(json_t *document)
{
   const char *member;
   json_t *value;
   json_object_foreach(document, member, value)
   {
      if (strcmp(member, "comments") != 0)
         return false;
   }
   return true;
}
} // namespace

int H_ObjectUpdate(Context *context)
{
   int status;
   std::shared_ptr<NetObj> object = GetObjectForRequest(context, OBJECT_ACCESS_MODIFY, OBJECT_ACCESS_EDIT_COMMENTS, &status);
   if (object == nullptr)
      return status;
   if (!object->checkAccessRights(context->getUserId(), OBJECT_ACCESS_MODIFY))
   {
      json_t *document = RequireObjectDocument(context, "H_ObjectUpdate");
      if (document == nullptr)
         return 400;
      if (!ChangesCommentsOnly(document))
      {
         AuditRefusedModification(context, *object);
         context->setErrorResponse("Only object comments can be modified with granted access rights");
         return 403;
      }
   }
   return ApplyJsonPatch(context, object, nullptr, L"Modified properties of object %ls [%u]");
}
