// Which attributes a change of a JSON document touched, as a short list the
// audit message carries; the documents themselves go into the values.
#include "audit-log-internal.h"

#include <ovjson.h>

#include <cstring>
#include <vector>

// Longer strings are listed cut to this many bytes of UTF-8.
static const size_t MAX_LISTED_STRING_BYTES = 40;
// Beyond these only the count is given.
static const size_t MAX_LISTED_CHANGES = 10;
static const size_t MAX_CHANGE_LIST_LENGTH = 512;

// The string's first bytes up to the limit, never splitting a character.
static void AppendCutString(StringBuffer *text, const char *value)
{
   size_t length = strlen(value);
   if (length <= MAX_LISTED_STRING_BYTES)
   {
      text->appendUtf8String(value);
      return;
   }
   size_t cut = MAX_LISTED_STRING_BYTES;
   while ((cut > 0) && ((static_cast<unsigned char>(value[cut]) & 0xC0) == 0x80))
      cut--;
   text->appendUtf8String(value, static_cast<ssize_t>(cut));
   text->append(L"...");
}

// A removed attribute, and one whose new value is an object or an array,
// is listed by its path alone.
static String FormatJsonChange(const String &prefix, const char *key, json_t *value)
{
   StringBuffer text(prefix);
   text.appendUtf8String(key);
   if ((value == nullptr) || json_is_object(value) || json_is_array(value))
      return text;
   text.append(L'=');
   switch (json_typeof(value))
   {
      case JSON_STRING:
         text.append(L'"');
         AppendCutString(&text, json_string_value(value));
         text.append(L'"');
         break;
      case JSON_INTEGER:
         text.append(static_cast<int64_t>(json_integer_value(value)));
         break;
      case JSON_REAL:
         text.append(json_real_value(value));
         break;
      case JSON_TRUE:
         text.append(L"true");
         break;
      case JSON_FALSE:
         text.append(L"false");
         break;
      default:
         text.append(L"null");
         break;
   }
   return text;
}

// The top-level "timestamp" says when a document was made, not what it holds.
static bool IsSkipped(const String &prefix, const char *key)
{
   return prefix.isEmpty() && !strcmp(key, "timestamp");
}

static void CollectJsonChanges(json_t *oldValue, json_t *newValue, const String &prefix, std::vector<String> *changes)
{
   const char *key;
   json_t *value;
   json_object_foreach(oldValue, key, value)
   {
      if (IsSkipped(prefix, key))
         continue;
      json_t *newMember = json_object_get(newValue, key);
      if (newMember == nullptr)
      {
         changes->push_back(FormatJsonChange(prefix, key, nullptr));
      }
      else if (json_is_object(value) && json_is_object(newMember))
      {
         StringBuffer nested(prefix);
         nested.appendUtf8String(key);
         nested.append(L'.');
         CollectJsonChanges(value, newMember, nested, changes);
      }
      else if (!json_equal(value, newMember))
      {
         changes->push_back(FormatJsonChange(prefix, key, newMember));
      }
   }
   json_object_foreach(newValue, key, value)
   {
      if (!IsSkipped(prefix, key) && (json_object_get(oldValue, key) == nullptr))
         changes->push_back(FormatJsonChange(prefix, key, value));
   }
}

static void AppendChangeCount(StringBuffer *message, size_t count)
{
   message->appendFormattedString((count == 1) ? L" (%d attribute changed)" : L" (%d attributes changed)", static_cast<int>(count));
}

void AppendJsonChangeSuffix(StringBuffer *message, json_t *oldValue, json_t *newValue)
{
   if (!json_is_object(oldValue) || !json_is_object(newValue))
      return;
   std::vector<String> changes;
   CollectJsonChanges(oldValue, newValue, String(L""), &changes);
   if (changes.empty())
      return;
   if (changes.size() > MAX_LISTED_CHANGES)
   {
      AppendChangeCount(message, changes.size());
      return;
   }
   StringBuffer joined;
   for (const String &change : changes)
   {
      if (!joined.isEmpty())
         joined.append(L", ");
      joined.append(change);
   }
   if (joined.length() > MAX_CHANGE_LIST_LENGTH)
   {
      AppendChangeCount(message, changes.size());
      return;
   }
   message->append(L" (");
   message->append(joined);
   message->append(L")");
}
