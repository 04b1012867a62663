// The users and groups responsible for an object, each with a short tag
// saying what for; who may modify the object or manage its responsible
// users changes the list.
#include "object-attributes.h"
#include "object-reads.h"
#include "object-requests.h"
#include "result-answers.h"

#include <ovcore-objects-access-rights.h>
#include <ovcore-security-users.h>

#include <ovjson.h>

#include <cstdio>
#include <memory>

namespace
{
// ResponsibleUser::tag holds 31 characters and the terminator.
constexpr size_t MAX_TAG_LENGTH = 31;
// What ResolveUserId writes a name into.
constexpr size_t USER_NAME_SIZE = 64;

json_t *ResponsibleUserToJson(uint32_t userId, const wchar_t *tag)
{
   json_t *json = json_object();
   json_object_set_new(json, "userId", json_integer(userId));
   json_object_set_new(json, "tag", json_string_w(tag));
   return json;
}

// The object whose list changes, with the user the request names (0 when
// it names none); or null with the status to answer.
std::shared_ptr<NetObj> OpenListChange(Context *context, uint32_t *userId, int *status)
{
   std::shared_ptr<NetObj> object = GetObjectForRequest(context, OBJECT_ACCESS_MODIFY, OBJECT_ACCESS_EDIT_RESP_USERS, status);
   *userId = context->getPlaceholderValueAsUInt32(L"user-id", 0);
   return object;
}

// 0 with the tag when the optional body carries an acceptable one, else
// 400 with the reason left in the context.
int ReadTag(Context *context, String *tag)
{
   json_t *body = context->getRequestDocument();
   if ((body == nullptr) && (context->getRequestDataSize() == 0))
      return 0;
   if (!json_is_object(body))
   {
      RefuseNonObjectBody(context);
      return 400;
   }
   json_t *given = json_object_get(body, "tag");
   if ((given != nullptr) && !json_is_null(given) && !json_is_string(given))
   {
      context->setErrorResponse("Field \"tag\" must be a string");
      return 400;
   }
   *tag = json_text_or_empty(given);
   if (tag->length() > MAX_TAG_LENGTH)
   {
      context->setErrorResponse("Responsible user tag is too long");
      return 400;
   }
   return 0;
}
} // namespace

int H_ObjectResponsibleUserList(Context *context)
{
   return AnswerForReadableObject(context,
                                  [](NetObj &object)
                                  {
                                     std::unique_ptr<StructArray<ResponsibleUser>> users(object.getResponsibleUsers());
                                     json_t *list = json_array();
                                     for (const ResponsibleUser &user : *users)
                                        json_array_append_new(list, ResponsibleUserToJson(user.userId, user.tag));
                                     return list;
                                  });
}

int H_ObjectResponsibleUserSet(Context *context)
{
   int status;
   uint32_t userId;
   std::shared_ptr<NetObj> object = OpenListChange(context, &userId, &status);
   if (object == nullptr)
      return status;
   wchar_t userName[USER_NAME_SIZE];
   if ((userId == 0) || (*ResolveUserId(userId, userName, false) == 0))
   {
      char reason[64];
      snprintf(reason, sizeof(reason), "User or group %u not found", userId);
      context->setErrorResponse(reason);
      return 400;
   }
   String tag;
   status = ReadTag(context, &tag);
   if (status != 0)
      return status;

   object->updateResponsibleUser(userId, tag.cstr(), context);
   context->writeAuditLog(L"OBJECTS", true, object->getId(), L"Responsible user %ls [%u] tag set to \"%ls\" on object %ls [%u]", userName,
                          userId, tag.cstr(), object->getName(), object->getId());
   if (!StoreObjectChange(context, object))
      return 503;
   return AnswerWithDocument(context, ResponsibleUserToJson(userId, tag.cstr()), 200);
}

int H_ObjectResponsibleUserDelete(Context *context)
{
   int status;
   uint32_t userId;
   std::shared_ptr<NetObj> object = OpenListChange(context, &userId, &status);
   if (object == nullptr)
      return status;
   if (userId == 0)
      return 400;
   if (object->deleteResponsibleUser(userId, context))
      context->writeAuditLog(L"OBJECTS", true, object->getId(), L"Responsible user [%u] removed from object %ls [%u]", userId,
                             object->getName(), object->getId());
   return StoreObjectChange(context, object) ? 204 : 503;
}
