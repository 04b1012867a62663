// How the readers find values in ntopng's data: paths of members, the flat
// dotted names some versions use, and both spellings of "received".
#include "ntopng.h"

#include <ovcore-objects-collection-error.h>
#include <ovjson.h>
#include <ovunicode-string.h>

#include <cstring>
#include <cwchar>
#include <string>

namespace
{
// Looks values up under the several shapes a member can take, returning references that still
// belong to the object searched. For a/recvd, FindJsonValue tries a member of that very name, then
// the path, then a.recvd, and repeats all three for a/rcvd. The first hit wins, even a JSON null,
// and the two readers at the end turn it into text or a number.
json_t *GetJsonByPath(json_t *object, const std::string &path)
{
   json_t *value = json_object_get(object, path.c_str());
   if (value == nullptr)
      value = json_object_get_by_path_a(object, path.c_str());
   if ((value == nullptr) && (path.find('/') != std::string::npos))
   {
      std::string flat = path;
      for (char &c : flat)
         if (c == '/')
            c = '.';
      value = json_object_get(object, flat.c_str());
   }
   return value;
}

json_t *WithSpelling(json_t *object, std::string path, const char *from, const char *to)
{
   size_t at = path.find(from);
   if (at == std::string::npos)
      return nullptr;
   // Only the first occurrence in the path is respelled.
   return GetJsonByPath(object, path.replace(at, strlen(from), to));
}
} // namespace

json_t *FindJsonValue(json_t *object, const char *path)
{
   json_t *value = GetJsonByPath(object, path);
   if (value == nullptr)
      value = WithSpelling(object, path, "recvd", "rcvd");
   if (value == nullptr)
      value = WithSpelling(object, path, "rcvd", "recvd");
   return value;
}

uint32_t JsonValueToText(json_t *object, const char *path, wchar_t *buffer, size_t size)
{
   json_t *value = FindJsonValue(object, path);
   if (value == nullptr)
      return DCE_COLLECTION_ERROR;
   switch (json_typeof(value))
   {
      case JSON_REAL:
         swprintf(buffer, size, L"%f", json_real_value(value));
         return DCE_SUCCESS;
      case JSON_INTEGER:
         swprintf(buffer, size, L"%lld", static_cast<long long>(json_integer_value(value)));
         return DCE_SUCCESS;
      case JSON_TRUE:
         swprintf(buffer, size, L"1");
         return DCE_SUCCESS;
      case JSON_FALSE:
         swprintf(buffer, size, L"0");
         return DCE_SUCCESS;
      case JSON_STRING:
         // wcsncpy adds no terminator when the text fills the room, so the last place is set by
         // hand: a size of 64 keeps 63 characters. The size must be at least 1.
         wcsncpy(buffer, UTF8ToWide(json_string_value(value)).c_str(), size - 1);
         buffer[size - 1] = 0;
         return DCE_SUCCESS;
      // Objects, arrays and null have no single text, and the buffer is left untouched.
      default:
         return DCE_COLLECTION_ERROR;
   }
}

int64_t NtopngRowNumber(json_t *row, const char *path)
{
   // The fallback is 0, so a missing member reads like a count of zero.
   return json_integer_or(FindJsonValue(row, path), 0);
}
