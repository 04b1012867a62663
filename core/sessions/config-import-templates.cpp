// Templates of a configuration document: matched by GUID, updated from the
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
#include "ovcore-objects-insert.h"
#include "ovcore-objects-lookup.h"

#include <ovjson.h>
#include <ovlog.h>
#include <ovuuid.h>

#include <jansson.h>

#include <memory>

namespace
{
const wchar_t *const TEMPLATES_LABEL = L"ImportJsonTemplates()";

std::shared_ptr<NetObj> FindOrCreateTemplateGroup(json_t *path)
{
   std::shared_ptr<NetObj> parent = g_templateRoot;
   size_t i;
   json_t *element;
   json_array_foreach(path, i, element)
   {
      if (!json_is_string(element))
         continue;
      String name = json_text_or_empty(element);
      std::shared_ptr<NetObj> group = parent->findChildObject(name.cstr(), OBJECT_TEMPLATEGROUP);
      if (group == nullptr)
      {
         group = std::make_shared<TemplateGroup>(name.cstr());
         NetObjInsert(group, true, false);
         NetObj::linkObjects(parent, group);
         group->publish();
         group->calculateCompoundStatus(false);
      }
      parent = group;
   }
   return parent;
}

std::shared_ptr<NetObj> FirstTemplateGroupParent(const NetObj &object)
{
   std::unique_ptr<SharedObjectArray<NetObj>> parents(object.getParents(OBJECT_TEMPLATEGROUP));
   return (parents->size() > 0) ? parents->getShared(0) : nullptr;
}

void DeleteEmptyTemplateGroup(const std::shared_ptr<NetObj> &group)
{
   if (group->getChildrenCount(-1) > 0)
      return;
   std::shared_ptr<NetObj> parent = FirstTemplateGroupParent(*group);
   ovlog_debug_tag(L"import", 5, L"ImportConfig(): template group %ls [%u] with GUID %ls deleted because it was empty", group->getName(),
                   group->getId(), group->getGuid().toString().cstr());
   group->deleteObject();
   if (parent != nullptr)
      DeleteEmptyTemplateGroup(parent);
}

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

String TemplateName(json_t *element)
{
   json_t *name = json_object_get(element, "name");
   return json_is_string(name) ? json_text_or_empty(name) : String(L"Unnamed Object");
}

void Relocate(const std::shared_ptr<NetObj> &object, json_t *element, uint32_t flags, ImportContext *context)
{
   String newName = TemplateName(element);
   context->log(IMPORT_LOG_INFO, TEMPLATES_LABEL, L"Existing template %ls [%u] with GUID %ls renamed to %ls", object->getName(),
                object->getId(), object->getGuid().toString().cstr(), newName.cstr());
   object->setName(newName.cstr());
   std::shared_ptr<NetObj> group = FindOrCreateTemplateGroup(json_object_get(element, "path"));
   if (IsBelow(*object, *group))
      return;
   context->log(IMPORT_LOG_INFO, TEMPLATES_LABEL, L"Existing template %ls [%u] with GUID %ls moved to template group \"%ls\"",
                object->getName(), object->getId(), object->getGuid().toString().cstr(), group->getName());
   std::shared_ptr<NetObj> oldGroup = FirstTemplateGroupParent(*object);
   if (oldGroup != nullptr)
   {
      NetObj::unlinkObjects(oldGroup, object);
      if (flags & IMPORT_DELETE_EMPTY_GROUPS)
         DeleteEmptyTemplateGroup(oldGroup);
   }
   NetObj::linkObjects(group, object);
}

void ImportTemplate(json_t *element, uint32_t flags, ImportContext *context)
{
   const char *guidText = json_string_value(json_object_get(element, "guid"));
   uuid guid = (guidText != nullptr) ? uuid::parseA(guidText) : uuid();
   std::shared_ptr<NetObj> object = guid.isNull() ? nullptr : FindObjectByGUID(guid, OBJECT_TEMPLATE);
   if (guid.isNull())
      guid = uuid::generate();
   if (object != nullptr)
   {
      if (flags & IMPORT_UPDATE_TEMPLATES)
      {
         context->log(IMPORT_LOG_INFO, TEMPLATES_LABEL, L"Updating existing template %ls [%u] with GUID %ls", object->getName(),
                      object->getId(), guid.toString().cstr());
         static_cast<Template &>(*object).updateFromImport(element, context);
      }
      else
      {
         context->log(IMPORT_LOG_INFO, TEMPLATES_LABEL, L"Existing template %ls [%u] with GUID %ls skipped", object->getName(),
                      object->getId(), guid.toString().cstr());
      }
      if (flags & IMPORT_RELOCATE_TEMPLATES)
         Relocate(object, element, flags, context);
      return;
   }
   context->log(IMPORT_LOG_INFO, TEMPLATES_LABEL, L"Template with GUID %ls not found", guid.toString().cstr());
   std::shared_ptr<NetObj> group = FindOrCreateTemplateGroup(json_object_get(element, "path"));
   auto created = std::make_shared<Template>(TemplateName(element).cstr(), guid);
   NetObjInsert(created, true, true);
   created->updateFromImport(element, context);
   NetObj::linkObjects(group, created);
   created->publish();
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
      if (json_is_object(element))
         ImportTemplate(element, flags, context);
   }
   context->log(IMPORT_LOG_INFO, TEMPLATES_LABEL, L"Templates import completed");
}
