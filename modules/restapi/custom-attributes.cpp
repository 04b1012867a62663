// The custom attributes of an object as web clients see and change them:
// texts or JSON values, inheritable or not. Names beginning with "$" belong
// to the server and stay out of reach here.
#include "object-attributes.h"
#include "object-reads.h"
#include "object-requests.h"
#include "result-answers.h"

#include <ovcore-objects-access-rights.h>

#include <ovjson.h>

#include <memory>

namespace
{
constexpr size_t MAX_ATTRIBUTE_NAME_LENGTH = 127;

bool HasInvalidNameCharacter(const wchar_t *name)
{
   for (const wchar_t *c = name; *c != 0; c++)
      if ((*c == L'/') || (*c < 32))
         return true;
   return false;
}

// The reason a name cannot be changed here, or null when it can.
const char *RefusalOfAttributeName(const wchar_t *name)
{
   if ((name == nullptr) || (*name == 0))
      return "Custom attribute name cannot be empty";
   if (*name == L'$')
      return "Custom attribute names starting with '$' are reserved";
   if (wcslen(name) > MAX_ATTRIBUTE_NAME_LENGTH)
      return "Custom attribute name is too long";
   if (HasInvalidNameCharacter(name))
      return "Custom attribute name contains invalid characters";
   return nullptr;
}

// The object and the attribute name a change addresses; null with the
// status to answer when either is refused.
std::shared_ptr<NetObj> OpenAttributeChange(Context *context, const wchar_t **name, int *status)
{
   std::shared_ptr<NetObj> object = GetObjectForRequest(context, OBJECT_ACCESS_MODIFY, OBJECT_ACCESS_MODIFY, status);
   if (object == nullptr)
      return nullptr;
   *name = context->getPlaceholderValue(L"name");
   const char *refusal = RefusalOfAttributeName(*name);
   if (refusal == nullptr)
      return object;
   context->setErrorResponse(refusal);
   *status = 400;
   return nullptr;
}

// What a PUT carries: a structured value, else the text to store.
struct AttributeValue
{
   json_t *structured = nullptr;
   String text;
   bool inheritable = false;
};

// 0 when the body holds a value and flag of an accepted type, else 400
// with the reason left in the context.
int ReadAttributeValue(Context *context, AttributeValue *value)
{
   json_t *body = RequireObjectDocument(context, "H_ObjectCustomAttributeSet");
   if (body == nullptr)
      return 400;
   json_t *given = json_object_get(body, "value");
   if (json_is_object(given) || json_is_array(given))
      value->structured = given;
   else if (json_is_string(given))
      value->text = json_text_or_empty(given);
   else if ((given != nullptr) && !json_is_null(given))
   {
      context->setErrorResponse("Custom attribute value must be a string, object, or array");
      return 400;
   }
   json_t *inheritable = json_object_get(body, "inheritable");
   if ((inheritable != nullptr) && !json_is_boolean(inheritable))
   {
      context->setErrorResponse("Field \"inheritable\" must be a boolean");
      return 400;
   }
   value->inheritable = json_is_true(inheritable);
   return 0;
}

// Empty for an attribute the object does not have.
String AttributeText(const NetObj &object, const wchar_t *name)
{
   return String(object.getCustomAttribute(name).cstr());
}
} // namespace

int H_ObjectCustomAttributeList(Context *context)
{
   return AnswerForReadableObject(context, [](NetObj &object) { return object.customAttributesToJson(0); });
}

int H_ObjectCustomAttributeSet(Context *context)
{
   int status;
   const wchar_t *name;
   std::shared_ptr<NetObj> object = OpenAttributeChange(context, &name, &status);
   if (object == nullptr)
      return status;
   AttributeValue value;
   status = ReadAttributeValue(context, &value);
   if (status != 0)
      return status;

   String oldText = AttributeText(*object, name);
   StateChange inheritance = value.inheritable ? StateChange::SET : StateChange::CLEAR;
   if (value.structured != nullptr)
      object->setCustomAttribute(name, value.structured, inheritance);
   else
      object->setCustomAttribute(name, SharedString(value.text), 0, inheritance);
   String newText = AttributeText(*object, name);
   context->writeAuditLogWithValues(L"OBJECTS", true, object->getId(), oldText.cstr(), newText.cstr(), 'T',
                                    L"Custom attribute \"%ls\" of object %ls [%u] changed", name, object->getName(), object->getId());
   if (!StoreObjectChange(context, object))
      return 503;

   json_t *answer = json_object();
   json_object_set_new(answer, "name", json_string_w(name));
   json_object_set_new(answer, "value", (value.structured != nullptr) ? json_incref(value.structured) : json_string_w(newText.cstr()));
   json_object_set_new(answer, "inheritable", json_boolean(value.inheritable));
   return AnswerWithDocument(context, answer, 200);
}

int H_ObjectCustomAttributeDelete(Context *context)
{
   int status;
   const wchar_t *name;
   std::shared_ptr<NetObj> object = OpenAttributeChange(context, &name, &status);
   if (object == nullptr)
      return status;
   object->deleteCustomAttribute(name);
   context->writeAuditLog(L"OBJECTS", true, object->getId(), L"Custom attribute \"%ls\" of object %ls [%u] deleted", name,
                          object->getName(), object->getId());
   return StoreObjectChange(context, object) ? 204 : 503;
}
