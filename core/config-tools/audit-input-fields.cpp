// The input fields of a tool run as audit records and titles show them,
// password values masked.
#include "ovcore-config-tools-server-commands.h"

#include <ovstrlist.h>
#include <ovstrmap.h>

// Turns a tool's input fields into text for audit records, and makes masked copies of the field
// map. Both replace the value of a password field with the same fixed text, which also hides its
// length. In the audit text a backslash goes before quotes and backslashes, so a value cannot end
// its own quoting; a null value shows as empty.
static void AppendEscaped(StringBuffer *text, const wchar_t *value)
{
   for (const wchar_t *p = value; (p != nullptr) && (*p != 0); p++)
   {
      if ((*p == L'"') || (*p == L'\\'))
         text->append(L'\\');
      text->append(*p);
   }
}

bool CreateMaskedInputFields(const StringMap *inputFields, const StringList *passwordFields, StringMap *masked)
{
   // On false the output map is left untouched, and the caller has to go on with the original
   // fields.
   if ((inputFields == nullptr) || (inputFields->size() == 0) || (passwordFields == nullptr) || passwordFields->isEmpty())
      return false;
   *masked = *inputFields;
   for (const wchar_t *name : *passwordFields)
   {
      // Without this test, a password field that was not supplied would be added to the map.
      if (masked->contains(name))
         masked->set(name, L"******");
   }
   return true;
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
