// The library scripts a rule needs, for exporting them with the rule.
// Delays, snooze times, incident texts and comments are not searched.
#include "ovcore-events-script-references.h"
#include "ovcore-events-rule.h"

#include <ovstrset.h>

// Gathers into the caller's set the libraries imported by the rule's two compiled scripts, the
// scripts it names outright, and those referred to inside its alarm texts, downtime tag, storage
// and attribute actions and timer keys. The set is only added to, so one set can collect for
// several rules.
void EPRule::getScriptDependencies(StringSet *scripts) const
{
   AddProgramImports(m_filterProgram, scripts);
   AddProgramImports(m_actionProgram, scripts);
   AddScriptWithImports(m_rcaScriptName.cstr(), scripts);
   AddScriptWithImports(m_alarmCategoryScript.cstr(), scripts);
   for (const SharedString *text : {&m_alarmMessage, &m_alarmKey, &m_alarmImpact})
      AddScriptReferences(text->cstr(), scripts);
   AddScriptReferences(m_downtimeTag, scripts);
   for (const StringMap *map : {&m_pstorageSetActions, &m_customAttributeSetActions})
   {
      for (auto entry : *map)
      {
         AddScriptReferences(entry.key, scripts);
         // Set actions may hold a null value, as the XML import stores for an empty one, so it is
         // searched as empty text.
         AddScriptReferences((entry.value != nullptr) ? entry.value : L"", scripts);
      }
   }
   for (const StringList *list : {&m_pstorageDeleteActions, &m_customAttributeDeleteActions, &m_timerCancellations})
      for (const wchar_t *text : *list)
         AddScriptReferences(text, scripts);
   for (const ActionExecutionConfiguration &action : m_actions)
   {
      AddScriptReferences(action.timerKey.cstr(), scripts);
      AddScriptReferences(action.blockingTimerKey.cstr(), scripts);
   }
}
