// Resolution of one import of a program being loaded: a native module, a
// library script (or every library script matching a pattern), or a source
// file in the module folder.
#include <ovsl-compiler.h>
#include <ovsl-environment.h>
#include <ovsl-library.h>
#include <ovsl-program.h>
#include <ovsl-vm.h>
#include <ovtext.h>
#include <ovunicode.h>
#include <fstream>
#include <sstream>

// Longest module file path tried, as file names of the platform allow.
static const size_t MAX_MODULE_PATH = 259;

void OVSL_Environment::setModuleFolder(const char *folder)
{
   m_moduleFolder = (folder != nullptr) ? folder : "";
}

static bool LoadNativeModule(OVSL_Environment *env, OVSL_VM *vm, const OVSL_ModuleImport *import)
{
   const OVSL_ExtModule *module = env->findModule(OVSL_Identifier(import->name));
   return (module != nullptr) && vm->loadExternalModule(module, import);
}

// Every matching script is loaded until one fails; a pattern matching
// nothing is no failure.
static bool LoadMatchingLibraryScripts(OVSL_Library *library, OVSL_VM *vm, const OVSL_ModuleImport *import)
{
   bool success = true;
   LockGuardT<OVSL_Library> guard(*library);
   library->forEach([&](const OVSL_LibraryScript *script) {
      if (!success || !script->isValid() || !MatchStringW(import->name, script->getName(), false))
         return;
      OVSL_ModuleImport scriptImport = *import;
      wcsncpy(scriptImport.name, script->getName(), OVSL_MAX_MODULE_NAME_LENGTH);
      scriptImport.name[OVSL_MAX_MODULE_NAME_LENGTH] = 0;
      scriptImport.flags &= ~OVSL_IMPORT_WILDCARD;
      success = vm->loadModule(script->getProgram(), &scriptImport);
   });
   return success;
}

static bool LoadLibraryScript(OVSL_Library *library, OVSL_VM *vm, const OVSL_ModuleImport *import)
{
   LockGuardT<OVSL_Library> guard(*library);
   OVSL_Program *program = library->findOvslProgram(import->name);
   return (program != nullptr) && vm->loadModule(program, import);
}

// A name with a path separator could reach outside the module folder.
static bool ModuleFilePath(const std::string &folder, const wchar_t *moduleName, std::string *path)
{
   char *name = UTF8StringFromWideString(moduleName);
   bool usable = (*name != 0) && (strchr(name, '/') == nullptr);
   *path = folder + "/" + name + ".ovsl";
   MemFree(name);
   return usable && path->size() <= MAX_MODULE_PATH;
}

static bool ReadTextFile(const std::string &path, std::string *content)
{
   std::ifstream in(path, std::ios::binary);
   if (!in)
      return false;
   std::stringstream buffer;
   buffer << in.rdbuf();
   *content = buffer.str();
   return true;
}

bool OVSL_Environment::loadModuleFile(OVSL_VM *vm, const OVSL_ModuleImport *import)
{
   std::string path, source;
   if (m_moduleFolder.empty() || !ModuleFilePath(m_moduleFolder, import->name, &path) || !ReadTextFile(path, &source))
      return false;
   OVSL_Program *program = OVSLCompile(source.c_str(), this, nullptr);
   if (program == nullptr)
      return false;
   bool success = vm->loadModule(program, import);
   delete program;
   return success;
}

bool OVSL_Environment::loadModule(OVSL_VM *vm, const OVSL_ModuleImport *import)
{
   bool wildcard = (import->flags & OVSL_IMPORT_WILDCARD) != 0;
   if (!wildcard && LoadNativeModule(this, vm, import))
      return true;
   if (m_library != nullptr)
   {
      if (wildcard ? LoadMatchingLibraryScripts(m_library, vm, import) : LoadLibraryScript(m_library, vm, import))
         return true;
   }
   if (!wildcard && loadModuleFile(vm, import))
      return true;
   return (import->flags & OVSL_IMPORT_OPTIONAL) != 0;
}
