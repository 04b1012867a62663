// What the server's loader made of a module file the test loaded: the
// metadata the file exports and the descriptor the module filled.
#pragma once

#include <ovcore-kernel-module-descriptor.h>
#include <ovcore-kernel-modules.h>

#include <dlfcn.h>

#include <cwchar>
#include <string>

// The metadata's name, or empty when the file is not loaded or exports none.
inline std::string LoadedModuleMetadataName(const char *file, std::string *vendor = nullptr)
{
   void *library = dlopen(file, RTLD_NOW | RTLD_NOLOAD);
   if (library == nullptr)
      return std::string();
   auto metadata = static_cast<const OVM_METADATA *>(dlsym(library, "OVM_metadata"));
   std::string name = ((metadata != nullptr) && (metadata->unicode == 1)) ? metadata->name : "";
   if ((metadata != nullptr) && (vendor != nullptr))
      *vendor = metadata->vendor;
   dlclose(library);
   return name;
}

// The loaded module's descriptor, null when no module of that name is loaded.
inline const OVMODULE *LoadedModule(const wchar_t *name)
{
   for (const OVMODULE &module : g_moduleList)
      if (!wcscmp(module.name, name))
         return &module;
   return nullptr;
}
