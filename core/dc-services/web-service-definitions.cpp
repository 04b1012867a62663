// The registry of web service definitions by name, letter case ignored; a definition of a
// known name replaces the old one.
#include "ovcore-dc-services-websvc.h"
#include "ovcore-dc-services.h"

#include <ovmutex.h>

#include <vector>

static Mutex s_definitionsLock;
static std::vector<std::shared_ptr<WebServiceDefinition>> s_definitions;

void LoadWebServiceDefinitions() {}

static std::vector<std::shared_ptr<WebServiceDefinition>>::iterator FindByName(const wchar_t *name)
{
   for (auto it = s_definitions.begin(); it != s_definitions.end(); ++it)
   {
      if (!wcscasecmp((*it)->name.cstr(), name))
         return it;
   }
   return s_definitions.end();
}

void RegisterWebServiceDefinition(const std::shared_ptr<WebServiceDefinition> &definition)
{
   LockGuard guard(s_definitionsLock);
   auto existing = FindByName(definition->name.cstr());
   if (existing != s_definitions.end())
      *existing = definition;
   else
      s_definitions.push_back(definition);
}

std::shared_ptr<WebServiceDefinition> FindWebServiceDefinition(const wchar_t *name)
{
   LockGuard guard(s_definitionsLock);
   auto found = FindByName(name);
   return (found != s_definitions.end()) ? *found : nullptr;
}
