// The input fields of a tool run as audit records show them.
#include "ovcore-config-tools-server-commands.h"

#include <ovstrlist.h>
#include <ovstrmap.h>

static void AppendEscaped(StringBuffer *text, const wchar_t *value)
{
   for (const wchar_t *p = value; (p != nullptr) && (*p != 0); p++)
   {
      if ((*p == L'"') || (*p == L'\\'))
         text->append(L'\\');
      text->append(*p);
   }
}

String BuildAuditInputFieldsString(const StringMap &inputFields, const StringList *passwordFields)
{
   if (inputFields.size() == 0)
      return String();
   StringBuffer text(L"; input fields: ");
   bool first = true;
   for (const auto &field : inputFields)
   {
      if (!first)
         text.append(L", ");
      first = false;
      text.append(field.key);
      text.append(L"=\"");
      bool masked = (passwordFields != nullptr) && passwordFields->contains(field.key);
      AppendEscaped(&text, masked ? L"******" : field.value);
      text.append(L'"');
   }
   return text;
}
