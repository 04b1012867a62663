#include "ovcore-classes-template.h"

#include <ovconfig.h>
#include <ovjson.h>

json_t *Template::toJson(uint32_t flags)
{
   json_t *json = DataCollectionOwner::toJson(flags);
   LockGuard guard(m_mutex);
   VersionableObject::toJson(json);
   json_object_set_new(json, "exclusionGroup", json_string_w(m_exclusionGroup.cstr()));
   return json;
}

void Template::updateFromImport(ConfigEntry *config, ImportContext *context, bool scriptsInV5Syntax)
{
   DataCollectionOwner::updateFromImport(config, context, scriptsInV5Syntax);
   VersionableObject::updateFromImport(config);
   m_mutex.lock();
   m_exclusionGroup = config->getSubEntryValue(L"exclusionGroup", 0, L"");
   m_mutex.unlock();
   setModified(CHANGE_ALL);
}

void Template::updateFromImport(json_t *data, ImportContext *context)
{
   DataCollectionOwner::updateFromImport(data, context);
   VersionableObject::updateFromImport(data);
   m_mutex.lock();
   m_exclusionGroup = json_is_string(json_object_get(data, "exclusionGroup")) ? json_object_get_text(data, "exclusionGroup") : String();
   m_mutex.unlock();
   setModified(CHANGE_ALL);
}
