// The closure of a library script's imports.
#include "ovcore-datacoll-script-dependencies.h"

#include "ovcore-script-objects.h"

#include <ovsl-library.h>
#include <ovstrlist.h>
#include <ovstrset.h>
#include <ovstring.h>

#include <memory>

void AddScriptDependencies(StringSet *dependencies, const wchar_t *name)
{
   String scriptName(name);
   ssize_t parenthesis = scriptName.find(L'(');
   if (parenthesis != String::npos)
      scriptName = scriptName.substring(0, parenthesis);
   if (scriptName.isEmpty() || dependencies->contains(scriptName.cstr()))
      return;
   dependencies->add(scriptName.cstr());
   std::unique_ptr<StringList> imports(GetServerScriptLibrary()->getScriptDependencies(scriptName.cstr()));
   if (imports == nullptr)
      return;
   for (int i = 0; i < imports->size(); i++)
      AddScriptDependencies(dependencies, imports->get(i));
}
