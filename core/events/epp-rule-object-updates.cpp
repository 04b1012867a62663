// What a matching rule writes outside the event: persistent storage
// entries, custom attributes of the source object and downtime requests.
// Failures of these services are theirs; the rule does not see them.
#include "ovcore-events-downtime.h"
#include "ovcore-events-event.h"
#include "ovcore-events-rule.h"
#include "ovcore-kernel-thread-pools.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-script-objects.h"

#include <ovlog.h>
#include <ovthreadpool.h>

#include <cwchar>

#define DEBUG_TAG L"event.policy"

void EPRule::updatePersistentStorage(Event *event, EventRuleExecution *execution) const
{
   for (auto entry : m_pstorageSetActions)
   {
      String key = event->expandText(entry.key, nullptr);
      SetPersistentStorageValue(key, event->expandText((entry.value != nullptr) ? entry.value : L"", nullptr));
      if (execution != nullptr)
         execution->addEffect("pstorage-set", key);
   }
   for (const wchar_t *keyTemplate : m_pstorageDeleteActions)
   {
      String key = event->expandText(keyTemplate, nullptr);
      if (key.isEmpty())
         continue;
      DeletePersistentStorageValue(key);
      if (execution != nullptr)
         execution->addEffect("pstorage-delete", key);
   }
}

// Attribute names with these prefixes change per-object server settings
// and the agent's environment (the trap credential check among them).
static const wchar_t *const s_protectedAttributePrefixes[] = {L"SysConfig:", L"AgentEnv:"};

static bool StartsWithIgnoreCase(const wchar_t *text, const wchar_t *prefix)
{
   return wcsncasecmp(text, prefix, wcslen(prefix)) == 0;
}

// Such a prefix must be written in the rule itself: event text from outside
// (a trap varbind, a syslog message) may not bring it in.
static bool IsPrefixFromEventData(const wchar_t *nameTemplate, const String &name)
{
   for (const wchar_t *prefix : s_protectedAttributePrefixes)
      if (StartsWithIgnoreCase(name, prefix) && !StartsWithIgnoreCase(nameTemplate, prefix))
         return true;
   return false;
}

// Empty for a name the rule may not touch.
static String ExpandAttributeName(const EPRule &rule, const Event &event, const wchar_t *nameTemplate)
{
   String name = event.expandText(nameTemplate, nullptr);
   if (name.isEmpty() || name.startsWith(L"$$"))
      return String();
   if (IsPrefixFromEventData(nameTemplate, name))
   {
      ovlog_write_tag(OVLOG_WARNING, DEBUG_TAG,
                      L"Custom attribute \"%ls\" refused in event processing policy rule #%u in chain \"%ls\": its prefix comes from "
                      L"event data",
                      name.cstr(), rule.getId() + 1, rule.getChainName());
      return String();
   }
   return name;
}

void EPRule::updateCustomAttributes(Event *event, const std::shared_ptr<NetObj> &source, EventRuleExecution *execution) const
{
   if (source == nullptr)
      return;
   for (auto entry : m_customAttributeSetActions)
   {
      String name = ExpandAttributeName(*this, *event, entry.key);
      if (name.isEmpty())
         continue;
      String value = event->expandText((entry.value != nullptr) ? entry.value : L"", nullptr);
      source->setCustomAttribute(name, SharedString(value), 0, StateChange::IGNORE);
      if (execution != nullptr)
         execution->addEffect("custom-attribute-set", name);
   }
   for (const wchar_t *nameTemplate : m_customAttributeDeleteActions)
   {
      String name = ExpandAttributeName(*this, *event, nameTemplate);
      if (name.isEmpty())
         continue;
      source->deleteCustomAttribute(name);
      if (execution != nullptr)
         execution->addEffect("custom-attribute-delete", name);
   }
}

// Serialised under one key, so a start and a later end for one object are
// applied in that order.
void EPRule::requestDowntime(const Event &event, const std::shared_ptr<NetObj> &source, EventRuleExecution *execution) const
{
   bool start = (m_flags & RF_START_DOWNTIME) != 0;
   if (!start && ((m_flags & RF_END_DOWNTIME) == 0))
      return;
   String tag((m_downtimeTag[0] != 0) ? m_downtimeTag : L"default");
   uint32_t objectId = event.getSourceId();
   ovlog_debug_tag(DEBUG_TAG, 5,
                   start ? L"Requesting downtime \"%ls\" start for object %ls [%u]"
                         : L"Requesting downtime \"%ls\" end for object %ls [%u]",
                   tag.cstr(), (source != nullptr) ? source->getName() : L"(null)", objectId);
   ThreadPoolExecuteSerialized(g_mainThreadPool, L"DOWNTIME", start ? StartDowntime : EndDowntime, objectId, tag);
   if (execution != nullptr)
      execution->addEffect(start ? "downtime-start" : "downtime-end", tag);
}
