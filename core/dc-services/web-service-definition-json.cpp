// The JSON form of a web service definition: what the web API and the
// configuration export read and the JSON configuration import brings in.
// The password never leaves: "passwordSet" says whether there is one.
#include "ovcore-dc-services-websvc.h"
#include "ovcore-kernel-ids.h"
#include "web-service-fields.h"

#include <ovjson.h>
#include <ovunicode.h>

#include <jansson.h>

// An object of names and texts, or an array of {"name", "value"}; entries
// without a name, and values that are no text, are left out.
static StringMap HeadersFromJson(json_t *headers)
{
   StringMap result;
   if (json_is_object(headers))
   {
      const char *name;
      json_t *value;
      json_object_foreach(headers, name, value)
      {
         if (json_is_string(value) && (*name != 0))
            result.setPreallocated(WideStringFromUTF8String(name), WideStringFromUTF8String(json_string_value(value)));
      }
   }
   else if (json_is_array(headers))
   {
      size_t index;
      json_t *header;
      json_array_foreach(headers, index, header)
      {
         String name = json_object_get_text(header, "name");
         if (!name.isEmpty())
            result.set(name.cstr(), json_object_get_text(header, "value").cstr());
      }
   }
   return result;
}

WebServiceDefinition::WebServiceDefinition(json_t *json, uint32_t id)
    : id((id != 0) ? id : CreateUniqueId(IDG_WEBSVC_DEFINITION)), guid(uuid::parse(json_object_get_text(json, "guid").cstr())),
      name(json_object_get_text(json, "name")), description(json_object_get_text(json, "description")),
      url(json_object_get_text(json, "url")),
      httpRequestMethod(HttpRequestMethodOrGet(json_object_get_integer_or(json, "httpRequestMethod", 0))),
      requestData(json_object_get_text(json, "requestData")),
      authType(WebServiceAuthTypeOrNone(json_object_get_integer_or(json, "authType", 0))), login(json_object_get_text(json, "login")),
      password(json_object_get_text(json, "password")), passwordGiven(json_is_string(json_object_get(json, "password"))),
      cacheRetentionTime(static_cast<uint32_t>(json_object_get_integer_or(json, "cacheRetentionTime", 0))),
      requestTimeout(static_cast<uint32_t>(json_object_get_integer_or(json, "requestTimeout", 0))),
      headers(HeadersFromJson(json_object_get(json, "headers"))),
      flags(static_cast<uint32_t>(json_object_get_integer_or(json, "flags", 0)))
{
   if (guid.isNull())
      guid = uuid::generate();
}

json_t *WebServiceDefinition::toJson() const
{
   json_t *root = json_object();
   json_object_set_new(root, "id", json_integer(id));
   json_object_set_new(root, "guid", json_string_w(guid.toString().cstr()));
   json_object_set_new(root, "name", json_string_w(name.cstr()));
   json_object_set_new(root, "description", json_string_w(description.cstr()));
   json_object_set_new(root, "url", json_string_w(url.cstr()));
   json_object_set_new(root, "httpRequestMethod", json_integer(static_cast<int>(httpRequestMethod)));
   json_object_set_new(root, "requestData", json_string_w(requestData.cstr()));
   json_object_set_new(root, "flags", json_integer(flags));
   json_object_set_new(root, "authType", json_integer(static_cast<int>(authType)));
   json_object_set_new(root, "login", json_string_w(login.cstr()));
   json_object_set_new(root, "passwordSet", json_boolean(!password.isEmpty()));
   json_object_set_new(root, "cacheRetentionTime", json_integer(cacheRetentionTime));
   json_object_set_new(root, "requestTimeout", json_integer(requestTimeout));
   json_t *headerArray = json_array();
   for (KeyValuePair<const wchar_t> header : headers)
   {
      json_t *item = json_object();
      json_object_set_new(item, "name", json_string_w(header.key));
      json_object_set_new(item, "value", json_string_w(header.value));
      json_array_append_new(headerArray, item);
   }
   json_object_set_new(root, "headers", headerArray);
   return root;
}

void WebServiceDefinition::createExportRecord(json_t *array) const
{
   json_array_append_new(array, toJson());
}
