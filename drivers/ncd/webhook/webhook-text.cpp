// The webhook's texts: macros expanded in its URL and body, lists of HTTP codes read, and the
// JSON answer's value turned into the text it is compared as.
#include "webhook-driver.h"

#include <cstdlib>
#include <cstring>

std::string ExpandMacros(const char *text, const char *recipient, const char *subject, const char *body)
{
   std::string out;
   const char *p = text;
   while (*p != 0)
   {
      if (p[0] != '$' || p[1] != '{')
      {
         out.push_back(*p++);
         continue;
      }
      const char *close = strchr(p + 2, '}');
      if (close == nullptr)
      {
         out.append(p);
         break;
      }
      std::string name(p + 2, close - p - 2);
      const char *value = (name == "body") ? body : (name == "subject") ? subject : (name == "recipient") ? recipient : nullptr;
      if (value != nullptr)
         out.append(value);
      else
         out.append(p, close - p + 1);
      p = close + 1;
   }
   return out;
}

static const char *SkipBlanks(const char *p)
{
   while (*p == ' ' || *p == '\t')
      p++;
   return p;
}

bool ParseHttpCodeList(const char *text, IntegerArray<int> *codes)
{
   codes->clear();
   const char *p = SkipBlanks(text);
   while (*p != 0)
   {
      char *end;
      long code = strtol(p, &end, 10);
      if (end == p)
      {
         codes->clear();
         return false;
      }
      codes->add(static_cast<int>(code));
      p = SkipBlanks(end);
      if (*p == ',')
         p = SkipBlanks(p + 1);
      else if (*p != 0)
      {
         codes->clear();
         return false;
      }
   }
   return !codes->isEmpty();
}

std::string JsonValueAsText(json_t *value)
{
   if (json_is_string(value))
      return json_string_value(value);
   if (value == nullptr || json_is_object(value) || json_is_array(value))
      return std::string();
   char *text = json_dumps(value, JSON_ENCODE_ANY | JSON_REAL_PRECISION(15));
   std::string out = (text != nullptr) ? text : "";
   free(text);
   return out;
}
