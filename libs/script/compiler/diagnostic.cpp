// A compilation's diagnostic as JSON: the error's line and message (null when there is none) and
// the list of warnings.
#include <ovsl-compiler.h>

#include <jansson.h>

// Builds the error and the warnings from one entry helper, whose flag turns an empty error text
// into a null message while an empty warning text stays a string.
static json_t *DiagnosticEntry(int32_t lineNumber, const String &message, bool nullWhenEmpty)
{
   json_t *entry = json_object();
   json_object_set_new(entry, "lineNumber", json_integer(lineNumber));
   if (nullWhenEmpty && message.isEmpty())
   {
      json_object_set_new(entry, "message", json_null());
   }
   else
   {
      char *text = message.getUTF8String();
      json_object_set_new(entry, "message", json_string((text != nullptr) ? text : ""));
      // json_string() makes its own copy, so the converted text can be freed here.
      MemFree(text);
   }
   return entry;
}

json_t *OVSL_CompilationDiagnostic::toJson() const
{
   json_t *root = json_object();
   // The "_new" calls take over the references passed to them, so the caller has only the returned
   // root to release.
   json_object_set_new(root, "error", DiagnosticEntry(errorLineNumber, errorText, true));
   json_t *list = json_array();
   for (int i = 0; i < warnings.size(); i++)
   {
      const OVSL_CompilationWarning *warning = warnings.get(i);
      json_array_append_new(list, DiagnosticEntry(warning->lineNumber, warning->message, false));
   }
   json_object_set_new(root, "warnings", list);
   return root;
}
