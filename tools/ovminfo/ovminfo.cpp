// Loads a server module file and prints its metadata record and which
// optional entry points it exports, so an operator can check a module
// before the server loads it.
#include <ovgetopt.h>
#include <ovinit.h>
#include <ovcore-kernel-module-filename.h>
#include <ovcore-kernel-module-metadata.h>
#include <ovunicode.h>
#include <ovversion.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <sys/stat.h>

enum ExitCode
{
   EXIT_DONE = 0,
   EXIT_USAGE = 1,
   EXIT_CANNOT_LOAD = 2,
   EXIT_NO_METADATA = 3
};

// The file the server would load for the same name.
static std::string ModuleFileName(const char *argument)
{
   wchar_t *wideArgument = WideStringFromMBString(argument);
   char *fileName = MBStringFromWideString(ServerModuleFileName(wideArgument).cstr());
   std::string name(fileName);
   MemFree(fileName);
   MemFree(wideArgument);
   return name;
}

// dlopen searches only the library path for a bare name; an operator means
// the file in the current folder when there is one.
static std::string LoadPath(const std::string &fileName)
{
   struct stat st;
   if (fileName.find('/') == std::string::npos && stat(fileName.c_str(), &st) == 0)
      return "./" + fileName;
   return fileName;
}

// A record of the older layout has no start marker; its fields begin at
// offset 8 and are moved to where this layout keeps them.
static OVM_METADATA ReadMetadata(const uint8_t *exported)
{
   uint32_t size;
   memcpy(&size, exported, sizeof(size));
   if (size != sizeof(OVM_METADATA))
      printf("WARNING: module metadata size is different from what is expected by server (%d/%d)\n\n", static_cast<int>(size),
             static_cast<int>(sizeof(OVM_METADATA)));

   OVM_METADATA metadata;
   memset(&metadata, 0, sizeof(metadata));
   memcpy(&metadata, exported, std::min<size_t>(size, sizeof(metadata)));
   if (memcmp(metadata.startMarker, OVM_METADATA_START_MARKER, sizeof(OVM_METADATA_START_MARKER)) != 0 && size > 8)
   {
      size_t oldFieldsSize = std::min<size_t>(size - 8, sizeof(metadata) - offsetof(OVM_METADATA, name));
      memcpy(metadata.name, exported + 8, oldFieldsSize);
   }
   return metadata;
}

#define FIELD(f) static_cast<int>(sizeof(f)), f

static void PrintMetadata(const std::string &fileName, const OVM_METADATA &metadata)
{
   printf("Module:         %s\n", fileName.c_str());
   printf("Name:           %.*s\n", FIELD(metadata.name));
   printf("Vendor:         %.*s\n", FIELD(metadata.vendor));
   printf("Version:        %.*s\n", FIELD(metadata.moduleVersion));
   printf("Build tag:      %.*s\n", FIELD(metadata.moduleBuildTag));
   printf("Core version:   %.*s\n", FIELD(metadata.coreVersion));
   printf("Core build tag: %.*s\n", FIELD(metadata.coreBuildTag));
   printf("Compiler:       %.*s\n", FIELD(metadata.compiler));
   printf("UNICODE build:  %s\n", (metadata.unicode != 0) ? "yes" : "no");
}

static void PrintEntryPoints(void *module)
{
   static const char *entryPoints[] = {"OVM_Register",  "OVM_CheckDB",   "OVM_CheckDBVersion",
                                       "OVM_UpgradeDB", "OVM_GetTables", "OVM_GetSchemaPrefix"};
   printf("\nEntry points:\n");
   for (const char *name : entryPoints)
      printf("   %-20s : %s\n", name, (dlsym(module, name) != nullptr) ? "yes" : "no");
}

int main(int argc, char *argv[])
{
   InitOrvaneProcess(true, false);
   printf("Orvane Module Info Tool Version %s Build %s\n\n", ORVANE_VERSION_STRING_A, ORVANE_BUILD_TAG_A);

   if (getoptA(argc, argv, "") != -1)
      return EXIT_USAGE;
   if (argc - optind != 1)
   {
      printf("Usage: ovminfo <module>\n");
      return EXIT_USAGE;
   }

   std::string fileName = ModuleFileName(argv[optind]);
   void *module = dlopen(LoadPath(fileName).c_str(), RTLD_LAZY | RTLD_LOCAL);
   if (module == nullptr)
   {
      printf("Cannot load module (%s)\n", dlerror());
      return EXIT_CANNOT_LOAD;
   }

   auto exported = static_cast<const uint8_t *>(dlsym(module, "OVM_metadata"));
   if (exported == nullptr)
   {
      printf("Cannot locate module metadata (%s)\n", dlerror());
      dlclose(module);
      return EXIT_NO_METADATA;
   }

   PrintMetadata(fileName, ReadMetadata(exported));
   PrintEntryPoints(module);
   dlclose(module);
   return EXIT_DONE;
}
