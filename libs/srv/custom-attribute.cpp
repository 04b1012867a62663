// A custom attribute as JSON: its name, its value (a structured value as a document), its flags
// and the object it was inherited from.
#include "ovsrv-custom-attribute.h"

#include "attribute-json.h"

#include <ovjson.h>

json_t *CustomAttribute::valueToJson() const
{
   json_t *json = isJson() ? ParseStructuredValue(value.cstr()) : nullptr;
   return (json != nullptr) ? json : json_string_w(value.cstr());
}

json_t *CustomAttribute::toJson(const wchar_t *name) const
{
   json_t *json = json_object();
   json_object_set_new(json, "name", json_string_w(name));
   json_object_set_new(json, "value", valueToJson());
   json_t *flagsJson = json_object();
   json_object_set_new(flagsJson, "inheritable", json_boolean(isInheritable()));
   json_object_set_new(flagsJson, "redefined", json_boolean(isRedefined()));
   json_object_set_new(flagsJson, "conflict", json_boolean(isConflict()));
   json_object_set_new(flagsJson, "json", json_boolean(isJson()));
   json_object_set_new(json, "flags", flagsJson);
   json_object_set_new(json, "sourceObject", json_integer(sourceObject));
   return json;
}
