// Loading of driver modules: a bare name is looked up in the installation's
// library folder (drivers sit beside libovdb and liborvane, in a build tree
// as installed), ".ddr" is added when missing, and the module's call table
// must speak our API version.
#include "dbinternal.h"
#include <ovdirs.h>
#include <ovlog.h>
#include <dlfcn.h>
#include <string>

// Turns a module name into a path, loads the shared library and accepts it in steps: entry point,
// API version, then the driver's own initialisation. A step that fails after loading closes the
// library again and yields null, so a returned driver record has passed them all. Unloading runs
// the same course backwards.
static std::string LibraryFolder()
{
   wchar_t folder[MAX_PATH];
   GetOrvaneDirectory(ovDirLibraries, folder, countof(folder));
   return WideToUTF8(folder);
}

static std::string ModulePath(const wchar_t *module)
{
   std::string path = WideToUTF8(module);
   // The length test comes first because size() - 4 would wrap around for a shorter name. "sample"
   // becomes "sample.ddr"; "sample.ddr" stays as it is.
   if (path.size() < 4 || path.compare(path.size() - 4, 4, ".ddr") != 0)
      path += ".ddr";
   // A name containing a slash is taken as a path and does not get the library folder put in
   // front.
   if (path.find('/') == std::string::npos)
      path = LibraryFolder() + "/" + path;
   return path;
}

db_driver_t *DBLoadDriver(const wchar_t *module, const wchar_t *options, DBEventHandler eventHandler, void *context)
{
   std::string path = ModulePath(module);
   // RTLD_NOW makes an unresolved symbol fail here instead of at some later driver call;
   // RTLD_LOCAL keeps the module's symbols from resolving those of libraries loaded afterwards.
   void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
   if (handle == nullptr)
   {
      ovlog_write_tag(OVLOG_ERROR, L"db.drv", L"Unable to load database driver module \"%s\": %s", path.c_str(), dlerror());
      return nullptr;
   }

   auto entryPoint = reinterpret_cast<DBDRV_ENTRY_POINT>(dlsym(handle, OVDB_DRIVER_ENTRY_POINT));
   const DBDRV_CALL_TABLE *calls = (entryPoint != nullptr) ? entryPoint() : nullptr;
   if (calls == nullptr)
   {
      ovlog_write_tag(OVLOG_ERROR, L"db.drv", L"Database driver module \"%s\" has no driver entry point", path.c_str());
      dlclose(handle);
      return nullptr;
   }
   // Checked before any function of the table is called, as another version may lay the table out
   // differently.
   if (calls->apiVersion != OVDB_DRIVER_API_VERSION)
   {
      ovlog_write_tag(OVLOG_ERROR, L"db.drv", L"Database driver \"%s\" has API version %u, expected %u", path.c_str(), calls->apiVersion,
                      OVDB_DRIVER_API_VERSION);
      dlclose(handle);
      return nullptr;
   }

   std::string optionsUTF8 = WideToUTF8(options);
   if (!calls->initialize(optionsUTF8.c_str()))
   {
      ovlog_write_tag(OVLOG_ERROR, L"db.drv", L"Database driver \"%s\" failed to initialise", path.c_str());
      dlclose(handle);
      return nullptr;
   }

   auto driver = new db_driver_t();
   driver->calls = calls;
   driver->module = handle;
   driver->eventHandler = eventHandler;
   driver->eventContext = context;
   ovlog_debug_tag(L"db.drv", 1, L"Database driver \"%s\" loaded from %s", calls->name, path.c_str());
   return driver;
}

void DBUnloadDriver(db_driver_t *driver)
{
   if (driver == nullptr)
      return;
   // Runs code inside the module, so it must precede dlclose. Disconnect the driver's connections
   // earlier still: DBDisconnect reaches the call table through this record.
   driver->calls->unload();
   dlclose(driver->module);
   delete driver;
}

const char *DBGetDriverName(db_driver_t *driver)
{
   return (driver != nullptr) ? driver->calls->name : "";
}
