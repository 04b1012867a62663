// Templates of a configuration document (JSON or legacy XML): matched by GUID, updated from the
// document's record only when the flags ask, renamed and moved into the
// document's template group with IMPORT_RELOCATE_TEMPLATES, and created in
// that group (made on the way when missing) when new.
#include "config-import-steps.h"
#include "ovcore-classes-roots.h"
#include "ovcore-classes-template.h"
#include "ovcore-classes-templategroup.h"
#include "ovcore-config-tools-import-flags.h"
#include "ovcore-events-import.h"
#include "ovcore-objects-classes.h"
#include "ovcore-objects-create-steps.h"
#include "ovcore-objects-immediate-save.h"
#include "ovcore-objects-insert.h"
#include "ovcore-objects-lookup.h"

#include <ovconfig.h>
#include <ovjson.h>
#include <ovlog.h>
#include <ovstrlist.h>
#include <ovuuid.h>

#include <jansson.h>

#include <functional>
#include <memory>

namespace
{
const wchar_t *const TEMPLATES_LABEL = L"ImportJsonTemplates()";

// One template element as either form of the document gives it.
struct TemplateRecord
{
   // Null when the element has none; ImportTemplate then treats the template as new and generates
   // a GUID.
   uuid guid;
   String name;          // "Unnamed Object" when the element has none
   StringList groupPath; // template group names, top down
   // Fills a template from the element the record was read from. It captures bare pointers to that
   // element and the context, so it must be called while the document is still loaded.
   std::function<void(Template &)> update;
};

// Null when a group that is missing could get no identifier.
std::shared_ptr<NetObj> FindOrCreateTemplateGroup(const StringList &path)
{
   // Walks down from the root and creates what is missing: for the path A, B with A present, B is
   // made under A. An empty path gives the root itself. When a level fails, groups created above
   // it stay.
   std::shared_ptr<NetObj> parent = g_templateRoot;
   for (int i = 0; i < path.size(); i++)
   {
      String name = path.get(i);
      std::shared_ptr<NetObj> group = parent->findChildObject(name.cstr(), OBJECT_TEMPLATEGROUP);
      if (group == nullptr)
      {
         group = std::make_shared<TemplateGroup>(name.cstr());
         if (!NetObjInsert(group, true, false))
            return nullptr;
         // Once linked, the group is found by findChildObject, so the next template with the same
         // path reuses it instead of creating a second one.
         NetObj::linkObjects(parent, group);
         group->publish();
         group->calculateCompoundStatus(false);
      }
      parent = group;
   }
   return parent;
}

// Null when no parent is a template group, which ends the climb in DeleteEmptyTemplateGroup. The
// array belongs to the caller and is freed here, while the shared pointer keeps the parent alive
// beyond it.
std::shared_ptr<NetObj> FirstTemplateGroupParent(const NetObj &object)
{
   std::unique_ptr<SharedObjectArray<NetObj>> parents(object.getParents(OBJECT_TEMPLATEGROUP));
   return (parents->size() > 0) ? parents->getShared(0) : nullptr;
}

// Leaves an error line and a mark in the context, and the import goes on. Template failures reach
// the caller this way because the templates step returns no code.
void ReportUnstored(const NetObj &object, ImportContext *context)
{
   context->log(IMPORT_LOG_ERROR, TEMPLATES_LABEL, L"Template \"%ls\" [%u] cannot be stored", object.getName(), object.getId());
   context->recordUnstored();
}

// Climbs from the group upwards: with A holding just B and B just an empty C, it deletes C, then
// B, then A. It stops at the first group that still has children, or when a deletion could not be
// stored.
void DeleteEmptyTemplateGroup(const std::shared_ptr<NetObj> &group, ImportContext *context)
{
   if (group->getChildrenCount(-1) > 0)
      return;
   // Taken before the deletion, while the group is still known to be linked to its parent.
   std::shared_ptr<NetObj> parent = FirstTemplateGroupParent(*group);
   ovlog_debug_tag(L"import", 5, L"ImportConfig(): template group %ls [%u] with GUID %ls deleted because it was empty", group->getName(),
                   group->getId(), group->getGuid().toString().cstr());
   if (!DeleteObjectNow(group).stored)
   {
      ReportUnstored(*group, context);
      return;
   }
   if (parent != nullptr)
      DeleteEmptyTemplateGroup(parent, context);
}

// Searches all the way up through the parents at any depth. An object does not count as below
// itself.
bool IsBelow(const NetObj &object, const NetObj &ancestor)
{
   std::unique_ptr<SharedObjectArray<NetObj>> parents(object.getParents(-1));
   for (int i = 0; i < parents->size(); i++)
   {
      NetObj *parent = parents->get(i);
      if ((parent == &ancestor) || IsBelow(*parent, ancestor))
         return true;
   }
   return false;
}

// The template group the template left, which is stored with it; null when
// it stayed.
std::shared_ptr<NetObj> Relocate(const std::shared_ptr<NetObj> &object, const TemplateRecord &record, uint32_t flags, ImportContext *context)
{
   const String &newName = record.name;
   // Logged before setName, so the line shows the old name next to the new one.
   context->log(IMPORT_LOG_INFO, TEMPLATES_LABEL, L"Existing template %ls [%u] with GUID %ls renamed to %ls", object->getName(),
                object->getId(), object->getGuid().toString().cstr(), newName.cstr());
   object->setName(newName.cstr());
   std::shared_ptr<NetObj> group = FindOrCreateTemplateGroup(record.groupPath);
   // The rename above stays in force; only the move is given up.
   if (group == nullptr)
   {
      context->log(IMPORT_LOG_ERROR, TEMPLATES_LABEL, L"Existing template %ls [%u] not moved: its template group cannot be stored",
                   object->getName(), object->getId());
      context->recordUnstored();
      return nullptr;
   }
   // A template deeper under the target stays where it is: one in A/B is not moved when the
   // document's path is just A.
   if (IsBelow(*object, *group))
      return nullptr;
   context->log(IMPORT_LOG_INFO, TEMPLATES_LABEL, L"Existing template %ls [%u] with GUID %ls moved to template group \"%ls\"",
                object->getName(), object->getId(), object->getGuid().toString().cstr(), group->getName());
   // Must be read before the new link is made, or the target group could be returned as the old
   // one.
   std::shared_ptr<NetObj> oldGroup = FirstTemplateGroupParent(*object);
   if (oldGroup != nullptr)
   {
      NetObj::unlinkObjects(oldGroup, object);
      // Comes after the unlinking, since the template itself would count as a child. The climb
      // cannot delete the target group: had it been above the old group, IsBelow would have
      // returned already, and if it is below, the old group is not empty.
      if (flags & IMPORT_DELETE_EMPTY_GROUPS)
         DeleteEmptyTemplateGroup(oldGroup, context);
   }
   NetObj::linkObjects(group, object);
   return oldGroup;
}

// Common path of both document forms. An existing template is updated, relocated or left alone as
// the flags say; otherwise a new one is created. Failures are recorded in the context and do not
// keep the next template from being tried.
void ImportTemplate(const TemplateRecord &record, uint32_t flags, ImportContext *context)
{
   uuid guid = record.guid;
   // A null GUID is never looked up, so a template without one is always added as new. The GUID
   // generated afterwards is the one the new template gets.
   std::shared_ptr<NetObj> object = guid.isNull() ? nullptr : FindObjectByGUID(guid, OBJECT_TEMPLATE);
   if (guid.isNull())
      guid = uuid::generate();
   if (object != nullptr)
   {
      if (flags & IMPORT_UPDATE_TEMPLATES)
      {
         context->log(IMPORT_LOG_INFO, TEMPLATES_LABEL, L"Updating existing template %ls [%u] with GUID %ls", object->getName(),
                      object->getId(), guid.toString().cstr());
         record.update(static_cast<Template &>(*object));
      }
      else
      {
         context->log(IMPORT_LOG_INFO, TEMPLATES_LABEL, L"Existing template %ls [%u] with GUID %ls skipped", object->getName(),
                      object->getId(), guid.toString().cstr());
      }
      // Relocation does not depend on the update flag: with IMPORT_RELOCATE_TEMPLATES alone the
      // content is skipped, yet the template is renamed and moved.
      std::shared_ptr<NetObj> oldGroup = (flags & IMPORT_RELOCATE_TEMPLATES) ? Relocate(object, record, flags, context) : nullptr;
      // The group that was left is saved together with the template, so both ends of the move are
      // stored. With neither flag set nothing has changed and nothing is saved.
      if ((flags & (IMPORT_UPDATE_TEMPLATES | IMPORT_RELOCATE_TEMPLATES)) && !SaveObjectWithRelativesNow(object, {oldGroup}))
         ReportUnstored(*object, context);
      return;
   }
   context->log(IMPORT_LOG_INFO, TEMPLATES_LABEL, L"Template with GUID %ls not found", guid.toString().cstr());
   std::shared_ptr<NetObj> group = FindOrCreateTemplateGroup(record.groupPath);
   auto created = std::make_shared<Template>(record.name.cstr(), guid);
   // A missing group short-circuits the insertion, so the new object is then neither filled nor
   // linked and ends in the error branch below.
   bool inserted = (group != nullptr) && NetObjInsert(created, true, true);
   if (inserted)
   {
      // The content and the link to the group are in place before the template is published.
      record.update(*created);
      NetObj::linkObjects(group, created);
      created->publish();
   }
   // A template the database did not take is deleted again.
   if (!inserted || !StoreNewObject(created, {}))
   {
      context->log(IMPORT_LOG_ERROR, TEMPLATES_LABEL, L"Template \"%ls\" not added: it cannot be stored", record.name.cstr());
      context->recordUnstored();
      return;
   }
   context->log(IMPORT_LOG_INFO, TEMPLATES_LABEL, L"New template \"%ls\" added", created->getName());
}
} // namespace

void ImportJsonTemplates(json_t *templates, uint32_t flags, ImportContext *context)
{
   context->log(IMPORT_LOG_INFO, TEMPLATES_LABEL, L"%d templates to import", static_cast<int>(json_array_size(templates)));
   size_t i;
   json_t *element;
   json_array_foreach(templates, i, element)
   {
      if (!json_is_object(element))
         continue;
      TemplateRecord record;
      const char *guid = json_string_value(json_object_get(element, "guid"));
      record.guid = (guid != nullptr) ? uuid::parseA(guid) : uuid();
      json_t *name = json_object_get(element, "name");
      // The default covers a missing name or one that is no string; an empty string is kept as the
      // name.
      record.name = json_is_string(name) ? json_text_or_empty(name) : String(L"Unnamed Object");
      size_t j;
      json_t *group;
      json_array_foreach(json_object_get(element, "path"), j, group)
      {
         // Entries that are no strings drop out and the path closes up: "A", 5, "B" is read as
         // A/B.
         if (json_is_string(group))
            record.groupPath.add(json_text_or_empty(group));
      }
      record.update = [element, context](Template &t) { t.updateFromImport(element, context); };
      ImportTemplate(record, flags, context);
   }
   context->log(IMPORT_LOG_INFO, TEMPLATES_LABEL, L"Templates import completed");
}

// Builds the same record from the XML entries and leaves the rest to ImportTemplate. A template
// without a path entry keeps an empty group path and so belongs directly under the template root.
void ImportXmlTemplates(const ConfigEntry &templates, uint32_t flags, bool scriptsInV5Syntax, ImportContext *context)
{
   std::unique_ptr<ObjectArray<ConfigEntry>> items = templates.getSubEntries(L"template#*");
   for (int i = 0; i < items->size(); i++)
   {
      ConfigEntry *item = items->get(i);
      TemplateRecord record;
      const wchar_t *guid = item->getSubEntryValue(L"guid");
      record.guid = (guid != nullptr) ? uuid::parse(guid) : uuid();
      record.name = item->getSubEntryValue(L"name", 0, L"Unnamed Object");
      ConfigEntry *path = item->findEntry(L"path");
      if (path != nullptr)
      {
         // The ordered form is needed because each entry is one level of the path, top down.
         std::unique_ptr<ObjectArray<ConfigEntry>> groups = path->getOrderedSubEntries(L"element#*");
         for (int j = 0; j < groups->size(); j++)
            record.groupPath.add(groups->get(j)->getValue());
      }
      // The syntax flag is captured here because ImportTemplate knows nothing of the document's
      // form.
      record.update = [item, context, scriptsInV5Syntax](Template &t) { t.updateFromImport(item, context, scriptsInV5Syntax); };
      ImportTemplate(record, flags, context);
   }
   context->log(IMPORT_LOG_INFO, L"ImportConfig()", L"Templates import completed");
}
