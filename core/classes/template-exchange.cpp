#include "ovcore-classes-template.h"
#include "ovcore-datacoll-item.h"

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

// The template groups above the template, from the top down, following the
// first group among the parents at each level.
static json_t *TemplateGroupPath(const NetObj &object)
{
   json_t *path = json_array();
   std::unique_ptr<SharedObjectArray<NetObj>> parents(object.getParents(OBJECT_TEMPLATEGROUP));
   while (!parents->isEmpty())
   {
      std::shared_ptr<NetObj> group = parents->getShared(0);
      json_array_insert_new(path, 0, json_string_w(group->getName()));
      parents.reset(group->getParents(OBJECT_TEMPLATEGROUP));
   }
   return path;
}

void Template::createExportRecord(json_t *array) const
{
   json_t *record = json_object();
   json_object_set_new(record, "id", json_integer(id));
   wchar_t guidText[64];
   json_object_set_new(record, "guid", json_string_w(guid.toString(guidText)));
   json_object_set_new(record, "name", json_string_w(name));
   json_object_set_new(record, "comments", json_string_w(getComments().cstr()));
   json_object_set_new(record, "exclusionGroup", json_string_w(getExclusionGroup().cstr()));
   json_object_set_new(record, "path", TemplateGroupPath(*this));

   json_t *items = json_array();
   json_t *tables = json_array();
   m_itemsLock.readLock();
   for (const std::shared_ptr<DCObject> &item : m_items)
      json_array_append_new((item->getType() == DCO_TYPE_TABLE) ? tables : items, item->createExportRecord());
   m_itemsLock.unlock();
   json_t *dataCollection = json_object();
   json_object_set_new(dataCollection, "dcis", items);
   json_object_set_new(dataCollection, "dcTables", tables);
   json_object_set_new(record, "dataCollection", dataCollection);
   json_object_set_new(record, "agentPolicies", json_array());
   json_array_append_new(array, record);
}
