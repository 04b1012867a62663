// The checks of a trap mapping document before the registry sees it: the
// type and length of every member it stores, so a client learns which
// member is wrong instead of finding it cut or dropped.
#include "device-access-registries.h"

#include <ovjson.h>
#include <ovunicode.h>

#include <cstdio>

namespace
{
// The members' stored sizes.
constexpr size_t OID_LENGTH = 255;
constexpr size_t DESCRIPTION_LENGTH = 255;
constexpr size_t EVENT_TAG_LENGTH = 63;

bool Refuse(Context *context, const char *format, const char *field, size_t maxLength = 0)
{
   char reason[128];
   snprintf(reason, sizeof(reason), format, field, static_cast<unsigned int>(maxLength));
   context->setErrorResponse(reason);
   return false;
}

bool Refuse(Context *context, const char *reason)
{
   context->setErrorResponse(reason);
   return false;
}

// The length as clients count it: a character beyond the basic plane takes
// two UTF-16 units.
size_t Utf16Length(json_t *text)
{
   String wide = json_text_or_empty(text);
   return wchar_utf16_len(wide.cstr(), -1);
}

bool IsParameterMappingValid(Context *context, json_t *parameter)
{
   if (!json_is_object(parameter))
      return Refuse(context, "Parameter mapping must be a JSON object");
   if (!CheckJsonStringField(context, parameter, "oid", OID_LENGTH) ||
       !CheckJsonStringField(context, parameter, "description", DESCRIPTION_LENGTH) ||
       !CheckJsonIntegerField(context, parameter, "position") || !CheckJsonIntegerField(context, parameter, "flags"))
      return false;
   json_t *position = json_object_get(parameter, "position");
   if (!json_is_string(json_object_get(parameter, "oid")) && !(json_is_integer(position) && (json_integer_value(position) >= 1)))
      return Refuse(context, "Parameter mapping must have either \"oid\" or positive \"position\"");
   return true;
}
} // namespace

bool CheckJsonStringField(Context *context, json_t *object, const char *field, size_t maxLength)
{
   json_t *value = json_object_get(object, field);
   if ((value == nullptr) || json_is_null(value))
      return true;
   if (!json_is_string(value))
      return Refuse(context, "Field \"%s\" must be a string", field);
   if ((maxLength != 0) && (Utf16Length(value) > maxLength))
      return Refuse(context, "Field \"%s\" is too long (maximum length is %u characters)", field, maxLength);
   return true;
}

bool CheckJsonIntegerField(Context *context, json_t *object, const char *field)
{
   json_t *value = json_object_get(object, field);
   if ((value == nullptr) || json_is_integer(value))
      return true;
   return Refuse(context, "Field \"%s\" must be an integer", field);
}

bool ValidateTrapMappingDocument(Context *context, json_t *document, bool oidRequired)
{
   if (!json_is_object(document))
      return Refuse(context, "Request body must be a JSON object");
   if (oidRequired && !json_is_string(json_object_get(document, "oid")))
      return Refuse(context, "Field \"oid\" is required and must be a string");
   if (!CheckJsonStringField(context, document, "oid", OID_LENGTH) ||
       !CheckJsonStringField(context, document, "description", DESCRIPTION_LENGTH) ||
       !CheckJsonStringField(context, document, "eventTag", EVENT_TAG_LENGTH) ||
       !CheckJsonStringField(context, document, "transformationScript", 0) || !CheckJsonIntegerField(context, document, "eventCode"))
      return false;
   json_t *parameters = json_object_get(document, "parameters");
   if (parameters == nullptr)
      return true;
   if (!json_is_array(parameters))
      return Refuse(context, "Field \"parameters\" must be an array");
   size_t index;
   json_t *parameter;
   json_array_foreach(parameters, index, parameter)
   {
      if (!IsParameterMappingValid(context, parameter))
         return false;
   }
   return true;
}
