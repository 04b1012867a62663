// A server module for the loader's tests. Built as TESTMOD.ovm, and from
// the same source, with compile definitions, as the modules the loader
// must refuse or take with less:
//   TEST_MODULE_NO_REGISTRATION   no OVM_Register export
//   TEST_MODULE_REGISTRATION_FAILS OVM_Register answers false
//   TEST_MODULE_LEAVES_SIZE_ZERO  OVM_Register leaves the size field alone
//   TEST_MODULE_INIT_FAILS        the initialise entry answers false
//   TEST_MODULE_NO_METADATA       no OVM_metadata export
//   TEST_MODULE_FILLS_NAME        fills the whole name field, leaving no terminator
// and TEST_MODULE_NAME gives a variant a name of its own.
// The module counts the calls of its entries in exported variables, so a
// test reads what the server did through the module's handle.
#include <ovcore-kernel-module-metadata.h>
#include <ovcore-kernel-module-descriptor.h>
#include <ovsrvconsole.h>

#include <cwchar>
#include <cwctype>

#ifndef TEST_MODULE_NAME
#define TEST_MODULE_NAME TESTMOD
#endif
#define TEXT_OF(name) #name
#define TEXT_OF_NAME(name) TEXT_OF(name)
#define MODULE_NAME L"" TEXT_OF_NAME(TEST_MODULE_NAME)

#define TEST_EXPORT extern "C" __attribute__((visibility("default")))

// Without the registration export the module still has its function, under
// a name the server does not look for.
#ifdef TEST_MODULE_NO_REGISTRATION
#define REGISTRATION_FUNCTION RegisterUnderAnotherName
#else
#define REGISTRATION_FUNCTION OVM_Register
#endif

#ifndef TEST_MODULE_NO_METADATA
DEFINE_MODULE_METADATA("TESTMOD", "Orvane Test Vendor")
#endif

extern "C"
{
   __attribute__((visibility("default"))) const Config *testModuleConfig = nullptr;
   __attribute__((visibility("default"))) int testModuleServerStartedCalls = 0;
   __attribute__((visibility("default"))) int testModuleShutdownCalls = 0;
}

namespace
{
bool Initialize(Config *config)
{
   testModuleConfig = config;
#ifdef TEST_MODULE_INIT_FAILS
   return false;
#else
   return true;
#endif
}

void ServerStarted()
{
   testModuleServerStartedCalls++;
}

void Shutdown()
{
   testModuleShutdownCalls++;
}

bool ProcessConsoleCommand(const wchar_t *command, ServerConsole *console)
{
   // Each module answers its own name only, so a test can tell which module was asked.
   if (wcscasecmp(command, MODULE_NAME L" ping") != 0)
      return false;
   console->write(L"pong from " MODULE_NAME L"\n");
   return true;
}
} // namespace

TEST_EXPORT bool REGISTRATION_FUNCTION(OVMODULE *module)
{
#ifndef TEST_MODULE_LEAVES_SIZE_ZERO
   module->size = sizeof(OVMODULE);
#endif
#ifdef TEST_MODULE_FILLS_NAME
   wmemset(module->name, L'X', MAX_MODULE_NAME);
#else
   wcsncpy(module->name, MODULE_NAME, MAX_MODULE_NAME - 1);
#endif
   module->pfInitialize = Initialize;
   module->pfServerStarted = ServerStarted;
   module->pfShutdown = Shutdown;
   module->pfProcessServerConsoleCommand = ProcessConsoleCommand;
#ifdef TEST_MODULE_REGISTRATION_FAILS
   return false;
#else
   return true;
#endif
}
