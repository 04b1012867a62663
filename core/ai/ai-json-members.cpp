// Readers of the optional members of the JSON requests the AI services take,
// shared so every service refuses a wrongly typed member the same way.
#include "ai-operator-instance.h"

#include <ovtypes.h>
#include <ovunicode.h>

// Returns false only for a member of the wrong type. An absent member leaves value untouched,
// while an explicit null clears it, so a caller can tell "keep" from "erase" by present.
bool ReadAIOptionalString(json_t *request, const char *key, bool *present, std::string *value)
{
   json_t *member = json_object_get(request, key);
   *present = (member != nullptr);
   if (member == nullptr)
      return true;
   if (json_is_null(member))
   {
      value->clear();
      return true;
   }
   if (!json_is_string(member))
      return false;
   *value = json_string_value(member);
   return true;
}

// Absent and null both give 0 here; present tells them apart.
bool ReadAIOptionalCount(json_t *request, const char *key, bool *present, uint32_t *value)
{
   json_t *member = json_object_get(request, key);
   *present = (member != nullptr);
   if ((member == nullptr) || json_is_null(member))
   {
      *value = 0;
      return true;
   }
   if (!json_is_integer(member))
      return false;
   // The range is checked in the wide JSON integer type before the cast: 2147483647 passes,
   // 2147483648 and -1 are refused.
   json_int_t number = json_integer_value(member);
   if ((number < 0) || (number > INT32_MAX))
      return false;
   *value = static_cast<uint32_t>(number);
   return true;
}

// Null is refused here, unlike in the two readers above; an absent member leaves value untouched.
bool ReadAIOptionalBoolean(json_t *request, const char *key, bool *present, bool *value)
{
   json_t *member = json_object_get(request, key);
   *present = (member != nullptr);
   if (member == nullptr)
      return true;
   if (!json_is_boolean(member))
      return false;
   *value = json_is_true(member);
   return true;
}

// Copies the converted text so the allocated buffer can be freed.
std::wstring AIWideText(const std::string &text)
{
   wchar_t *wide = WideStringFromUTF8String(text.c_str());
   std::wstring result(wide);
   MemFree(wide);
   return result;
}

std::string AIUtf8Text(const std::wstring &text)
{
   char *utf8 = UTF8StringFromWideString(text.c_str());
   std::string result(utf8);
   MemFree(utf8);
   return result;
}
