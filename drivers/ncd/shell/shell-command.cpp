// The shell driver's command for one message: a script for /bin/sh whose macros refer to
// environment variables holding the values, or the list form's items with the values put in.
#include "shell-driver.h"
#include "shell-reader.h"

#include <ovcmdline.h>

#include <cwchar>

namespace
{
bool IsWholeNumber(const wchar_t *value)
{
   const wchar_t *p = (*value == L'-' || *value == L'+') ? value + 1 : value;
   if (*p == 0)
      return false;
   for (; *p != 0; p++)
   {
      if (*p < L'0' || *p > L'9')
         return false;
   }
   return true;
}

struct MacroValue
{
   const wchar_t *name;
   const wchar_t *variable;
   const wchar_t *value;
};

bool IsMacroStart(const wchar_t *p)
{
   return p[0] == L'$' && p[1] == L'{';
}

// At "${": the macro's name, and the position after its "}"; null when it is not closed,
// which ends the template.
const wchar_t *ReadMacro(const wchar_t *p, String *name)
{
   const wchar_t *close = wcschr(p + 2, L'}');
   if (close == nullptr)
      return nullptr;
   *name = String(p + 2, close - p - 2);
   return close + 1;
}

const MacroValue *FindMacro(const std::vector<MacroValue> &values, const String &name)
{
   for (const MacroValue &value : values)
   {
      if (wcscasecmp(name, value.name) == 0)
         return &value;
   }
   return nullptr;
}

std::vector<MacroValue> MacroValues(const ShellMessageValues &values)
{
   auto text = [](const wchar_t *value) { return (value != nullptr) ? value : L""; };
   return {{L"recipient", SHELL_VARIABLE_RECIPIENT, text(values.recipient)},
           {L"subject", SHELL_VARIABLE_SUBJECT, text(values.subject)},
           {L"text", SHELL_VARIABLE_TEXT, text(values.text)}};
}

// The list form's text with a macro standing outside an item made an item of its own, so
// that the template splits into items before any value is put in.
String WithMacrosAsItems(const wchar_t *command)
{
   StringBuffer out;
   bool inItem = false;
   for (const wchar_t *p = command; *p != 0; p++)
   {
      if (IsMacroStart(p) && !inItem)
      {
         String name;
         const wchar_t *next = ReadMacro(p, &name);
         if (next == nullptr)
            break;
         out.append(L'\'');
         out.append(p, next - p);
         out.append(L'\'');
         p = next - 1;
         continue;
      }
      if (*p == L'\'')
         inItem = !inItem;
      out.append(*p);
   }
   return String(out);
}

String WithValues(const wchar_t *item, const std::vector<MacroValue> &values)
{
   StringBuffer out;
   for (const wchar_t *p = item; *p != 0; p++)
   {
      if (!IsMacroStart(p))
      {
         out.append(*p);
         continue;
      }
      String name;
      const wchar_t *next = ReadMacro(p, &name);
      if (next == nullptr)
         break;
      if (const MacroValue *value = FindMacro(values, name))
         out.append(value->value);
      p = next - 1;
   }
   return String(out);
}

bool BuildListArguments(const wchar_t *command, const std::vector<MacroValue> &values, StringList *arguments)
{
   StringList items;
   if (!SplitCommandLine(WithMacrosAsItems(command), &items))
      return false;
   for (const wchar_t *item : items)
      arguments->add(WithValues(item, values));
   return true;
}
// The template with each macro replaced by a reference to its variable and an unknown one by
// nothing, the template's other text unchanged; false where no reference can work.
bool BuildShellScript(const wchar_t *command, const std::vector<MacroValue> &values, String *script)
{
   ShellReader reader;
   StringBuffer out;
   for (const wchar_t *p = command; *p != 0; p++)
   {
      if (IsMacroStart(p) && !reader.escaping())
      {
         String name;
         const wchar_t *next = ReadMacro(p, &name);
         if (next == nullptr)
            break;
         if (const MacroValue *macro = FindMacro(values, name))
         {
            std::wstring reference;
            if (!reader.reference(macro->variable, IsWholeNumber(macro->value), &reference))
               return false;
            out.append(reference.c_str());
            reader.feedExpansion();
         }
         p = next - 1;
         continue;
      }
      out.append(*p);
      reader.feed(*p);
   }
   *script = String(out);
   return true;
}
} // namespace

bool BuildShellInvocation(const wchar_t *command, const ShellMessageValues &values, ShellInvocation *invocation)
{
   const std::vector<MacroValue> macroValues = MacroValues(values);
   if (IsListFormCommand(command))
      return BuildListArguments(command, macroValues, &invocation->arguments);

   for (const MacroValue &value : macroValues)
      invocation->environment.emplace_back(value.variable, value.value);
   String script;
   if (!BuildShellScript(command, macroValues, &script))
      return false;
   invocation->arguments.add(L"/bin/sh");
   invocation->arguments.add(L"-c");
   invocation->arguments.add(script);
   return true;
}
