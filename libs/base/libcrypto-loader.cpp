// libcrypto's function table, loaded through the dynamic linker at first use; a missing library
// or function ends the process with the reason.
#include "ovlibcrypto.h"
#include "ovdl.h"

#include <cstdio>
#include <cstdlib>

[[noreturn]] static void FailToLoad(const wchar_t *reason)
{
   fprintf(stderr, "Cannot load %s: %ls\n", ORVANE_LIBCRYPTO_SONAME, reason);
   abort();
}

static LibCryptoFunctions Load()
{
   wchar_t reason[512];
   // The library is not closed after loading, since the table's pointers lead into it.
   HMODULE library = DLOpen(L"" ORVANE_LIBCRYPTO_SONAME, reason, countof(reason));
   if (library == nullptr)
      FailToLoad(reason);
   LibCryptoFunctions functions;
// Each name in the list serves as the table's member, as the declared function whose type the
// pointer takes, and as the symbol looked up. A null result does not return, so a finished table
// has no null entry.
#define OV_LIBCRYPTO_RESOLVE(name)                                                                                                         \
   functions.name = reinterpret_cast<decltype(&::name)>(DLGetSymbolAddr(library, #name, reason, countof(reason)));                         \
   if (functions.name == nullptr)                                                                                                          \
      FailToLoad(reason);
   OV_LIBCRYPTO_FUNCTIONS(OV_LIBCRYPTO_RESOLVE)
#undef OV_LIBCRYPTO_RESOLVE
   return functions;
}

const LibCryptoFunctions &LibCrypto()
{
   // Initialised once even when several threads make the first call together; the others wait
   // until Load() is done.
   static const LibCryptoFunctions functions = Load();
   return functions;
}
