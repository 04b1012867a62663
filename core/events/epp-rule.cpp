// The rule record: its defaults, the lists it keeps, the compilation of its
// two scripts and the small questions other parts ask about it.
#include "ovcore-events-rule.h"

#include "ovcore-script-objects-vm.h"
#include "script-vm-pool.h"

#include <ovlog.h>
#include <ovsl-program.h>
#include <ovtext.h>

#include <algorithm>
#include <cwchar>

#define DEBUG_TAG L"event.policy"

EPRule::EPRule(uint32_t id)
{
   initDefaults(id);
}

// Deleting here, where script-vm-pool.h is included, gives delete the complete type; through an
// incomplete type the pool's destructor would not run.
void ScriptVMPoolDeleter::operator()(ScriptVMPool *pool) const
{
   delete pool;
}

// The pool's VMs go before the program they were loaded with.
EPRule::~EPRule()
{
   // The explicit reset is needed because members are destroyed only after this body ends, when
   // both programs are already gone.
   m_filterVMs.reset();
   delete m_filterProgram;
   delete m_actionProgram;
}

// Overwrites the program pointers without deleting them, so it must run only on a rule that holds
// no compiled programs.
void EPRule::initDefaults(uint32_t id)
{
   m_id = id;
   m_guid = uuid::generate();
   m_version = 1;
   m_modified = false;
   m_modificationTime = 0;
   m_flags = 0;
   m_chainId = 0;
   m_chainName = L"Main";
   m_filterProgram = nullptr;
   // The pool must exist from the start: compileScripts clears it without a null check.
   m_filterVMs.reset(new ScriptVMPool());
   m_actionProgram = nullptr;
   m_alarmSeverity = 0;
   m_alarmTimeout = 0;
   m_alarmTimeoutEvent = SYS_ALARM_TIMEOUT_CODE;
   m_incidentDelay = 0;
   m_incidentAIAnalysisDepth = 0;
   m_downtimeTag[0] = 0;
}

// Call this before compileScripts: the chain name becomes part of the script names, and programs
// already compiled keep the old one.
void EPRule::setChain(uint32_t chainId, const wchar_t *chainName)
{
   m_chainId = chainId;
   m_chainName = (chainName != nullptr) ? chainName : L"";
}

void EPRule::setDowntimeTag(const wchar_t *tag)
{
   // A tag that is too long is cut to fit the buffer and stays terminated; null clears the tag.
   wcslcpy(m_downtimeTag, (tag != nullptr) ? tag : L"", MAX_DOWNTIME_TAG_LENGTH);
}

void EPRule::addEvent(uint32_t code)
{
   if (std::find(m_events.begin(), m_events.end(), code) != m_events.end())
      return;
   m_events.push_back(code);
   sortEvents();
}

void EPRule::setEvents(const std::vector<uint32_t> &codes)
{
   // The first occurrence of a code fixes its place, so 7, 3, 7 is stored as 7, 3.
   m_events.clear();
   for (uint32_t code : codes)
      if (std::find(m_events.begin(), m_events.end(), code) == m_events.end())
         m_events.push_back(code);
   sortEvents();
}

// Must follow each change of m_events, which keeps the order of entry while the copy is sorted: 9,
// 2, 5 there gives 2, 5, 9 here.
void EPRule::sortEvents()
{
   m_sortedEvents = m_events;
   std::sort(m_sortedEvents.begin(), m_sortedEvents.end());
   // The inline array is refilled only when all codes fit. Above INLINE_CODES it keeps old values,
   // so a reader has to test m_codeCount first.
   m_codeCount = static_cast<uint32_t>(m_sortedEvents.size());
   if (m_codeCount <= INLINE_CODES)
      std::copy(m_sortedEvents.begin(), m_sortedEvents.end(), m_inlineCodes);
}

static OVSL_Program *Compile(const SharedString &source, const char *kind, const String &chainName, uint32_t id)
{
   if (source.isEmpty())
      return nullptr;
   // Rule numbers are shown from 1: the filter of the rule with ID 0 in chain Main is named
   // "EPP::Filter::Main::1".
   return CompileServerScript(source.cstr(), L"Event processing", nullptr, 0, L"EPP::%hs::%ls::%u", kind, chainName.cstr(), id + 1);
}

void EPRule::compileScripts(bool logFailures)
{
   // Pooled VMs were loaded with the old filter program, so they are dropped before it is deleted.
   m_filterVMs->clear();
   delete m_filterProgram;
   delete m_actionProgram;
   m_filterProgram = Compile(m_filterScriptSource, "Filter", m_chainName, m_id);
   m_actionProgram = Compile(m_actionScriptSource, "Action", m_chainName, m_id);
   if (!logFailures)
      return;
   // An empty source also leaves a null program, so the source is tested too, to tell a missing
   // script from one that failed to compile.
   if (!m_filterScriptSource.isEmpty() && (m_filterProgram == nullptr))
      ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG, L"Failed to compile evaluation script for event processing policy rule #%u in chain \"%ls\"",
                      m_id + 1, m_chainName.cstr());
   if (!m_actionScriptSource.isEmpty() && (m_actionProgram == nullptr))
      ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG, L"Failed to compile action script for event processing policy rule #%u in chain \"%ls\"",
                      m_id + 1, m_chainName.cstr());
}

void EPRule::setFilterScript(const wchar_t *source)
{
   m_filterScriptSource = SharedString(source);
   // This recompiles the action script as well, so pointers to either old program become invalid.
   compileScripts(true);
}

bool EPRule::isChainCalled(uint32_t chainId) const
{
   for (const std::unique_ptr<EPRuleChainCall> &call : m_chainCalls)
      if (call->targetChainId == chainId)
         return true;
   return false;
}

bool EPRule::removeChainCall(uint32_t chainId)
{
   bool removed = false;
   // Walking backwards keeps the remaining indexes valid, since erase shifts only later elements.
   // With targets 7, 4, 7, removing 7 erases index 2, then index 0.
   for (size_t i = m_chainCalls.size(); i-- > 0;)
   {
      if (m_chainCalls[i]->targetChainId == chainId)
      {
         m_chainCalls.erase(m_chainCalls.begin() + i);
         removed = true;
      }
   }
   return removed;
}

bool EPRule::isActionInUse(uint32_t actionId) const
{
   for (const ActionExecutionConfiguration &action : m_actions)
      if (action.actionId == actionId)
         return true;
   return false;
}

void EPRule::setModificationInfo(const uuid &userGuid, const wchar_t *userName, time_t modificationTime)
{
   m_modifiedByGuid = userGuid;
   m_modifiedByName = (userName != nullptr) ? userName : L"";
   m_modificationTime = modificationTime;
}

void EPRule::markSaved(const uuid &userGuid, const wchar_t *userName, time_t saveTime)
{
   // The version grows by one with each save, while setModificationInfo alone changes neither the
   // version nor the modified flag.
   m_version++;
   setModificationInfo(userGuid, userName, saveTime);
   m_modified = false;
}
