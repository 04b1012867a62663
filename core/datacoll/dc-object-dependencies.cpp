// The library scripts an item uses, for exporting them with templates and
// for finding the items a changed library script affects.
#include "ovcore-datacoll-item.h"
#include "script-dependencies.h"

#include "ovcore-objects-script-call.h"
#include "ovcore-script-objects.h"

#include <ovsl-library.h>
#include <ovsl-program.h>
#include <ovstrlist.h>
#include <ovstrset.h>
#include <ovtext.h>

#include <memory>

namespace
{
constexpr size_t SCRIPT_NAME_LENGTH = 259;
constexpr size_t SCANNED_TEXT_LENGTH = 511;

// The script a script item or a script discovery names: up to its
// parameter list.
void AddNamedScript(const wchar_t *reference, StringSet *scripts)
{
   String name(reference, wcslen(reference) > SCRIPT_NAME_LENGTH ? SCRIPT_NAME_LENGTH : wcslen(reference));
   ssize_t parameters = name.find(L"(");
   if (parameters >= 0)
      name = name.left(static_cast<size_t>(parameters));
   AddScriptWithImports(name.trimmed(), scripts);
}

// "%{script:name}" macros of names, descriptions and instance texts.
void AddMacroScripts(const wchar_t *text, StringSet *scripts)
{
   for (const wchar_t *p = wcsstr(text, L"%{"); p != nullptr; p = wcsstr(p, L"%{"))
   {
      if (wcsncasecmp(p + 2, L"script:", 7) != 0)
      {
         p += 2;
         continue;
      }
      const wchar_t *end = wcschr(p, L'}');
      if (end == nullptr)
         return;
      AddScriptWithImports(String(p + 9, end - p - 9), scripts);
      p = end + 1;
   }
}
} // namespace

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

void DCObject::getScriptDependencies(StringSet *scripts) const
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   if (m_origin == DCI_ORIGIN_SCRIPT)
      AddNamedScript(m_name, scripts);
   if (m_instanceDiscoveryMethod == IDM_SCRIPT)
      AddNamedScript(m_instanceDiscoveryData, scripts);
   AddProgramImports(m_compiledTransformationScript.get(), scripts);
   AddProgramImports(m_compiledInstanceFilter.get(), scripts);
   AddScriptReferences(m_retentionTimeSrc, scripts);
   AddScriptReferences(m_pollingIntervalSrc, scripts);
   if (m_pollingScheduleType == DCI_SCHEDULE_ADVANCED && m_schedules != nullptr)
   {
      for (int i = 0; i < m_schedules->size(); i++)
         AddScriptReferences(m_schedules->get(i), scripts);
   }
   for (const SharedString *text : {&m_name, &m_description, &m_instanceName, &m_instanceDiscoveryData})
      AddMacroScripts(*text, scripts);
}
