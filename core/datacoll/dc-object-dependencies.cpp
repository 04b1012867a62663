// The library scripts an item uses, for exporting them with templates and
// for finding the items a changed library script affects.
#include "ovcore-datacoll-item.h"
#include "ovcore-events-script-references.h"

#include <ovstrset.h>
#include <ovtext.h>

namespace
{
constexpr size_t SCRIPT_NAME_LENGTH = 259;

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
