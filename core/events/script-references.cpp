// The library scripts a definition uses: the scripts it names, the modules
// its compiled scripts import and the script macros of its texts, each
// with every script it imports in turn.
#include "ovcore-events-script-references.h"

#include "ovcore-objects-script-call.h"
#include "ovcore-script-objects.h"

#include <ovsl-library.h>
#include <ovsl-program.h>
#include <ovstrlist.h>
#include <ovstrset.h>
#include <ovtext.h>

#include <memory>

static constexpr size_t SCANNED_TEXT_LENGTH = 511;

void AddScriptWithImports(const wchar_t *name, StringSet *scripts)
{
   if (*name == 0 || scripts->contains(name))
      return;
   scripts->add(name);
   std::unique_ptr<StringList> imports(GetServerScriptLibrary()->getScriptDependencies(name));
   if (imports == nullptr)
      return;
   for (int i = 0; i < imports->size(); i++)
      AddScriptWithImports(imports->get(i), scripts);
}

void AddProgramImports(const OVSL_Program *program, StringSet *scripts)
{
   if (program == nullptr)
      return;
   std::unique_ptr<StringList> modules(program->getRequiredModules(false));
   if (modules == nullptr)
      return;
   for (int i = 0; i < modules->size(); i++)
      AddScriptWithImports(modules->get(i), scripts);
}

// "%[name(args)]", "%[name.entry]" references of interval and schedule texts.
void AddScriptReferences(const wchar_t *source, StringSet *scripts)
{
   wchar_t text[SCANNED_TEXT_LENGTH + 1];
   wcslcpy(text, source, SCANNED_TEXT_LENGTH + 1);
   TrimW(text);
   for (wchar_t *p = wcschr(text, L'%'); p != nullptr; p = wcschr(p, L'%'))
   {
      if (p[1] == 0)
         return;
      if (p[1] != L'[')
      {
         p++;
         continue;
      }
      wchar_t *end = wcschr(p + 2, L']');
      if (end == nullptr)
         return;
      *end = 0;
      wchar_t *parameters = wcschr(p + 2, L'(');
      if (parameters != nullptr)
         *parameters = 0;
      char entryPoint[SCRIPT_ENTRY_POINT_SIZE];
      AddScriptWithImports(ExtractScriptEntryPoint(p + 2, entryPoint), scripts);
      p = end + 1;
   }
}
