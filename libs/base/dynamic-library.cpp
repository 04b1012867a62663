// Plug-in libraries through the dynamic linker, with wide paths and error texts kept per thread.
#include "ovdl.h"
#include "ovunicode.h"

#include <cstdio>
#include <dlfcn.h>

static thread_local char s_lastError[512];

static void KeepError(const char *text)
{
   snprintf(s_lastError, sizeof(s_lastError), "%s", (text != nullptr) ? text : "unknown error");
}

static void CopyError(wchar_t *buffer, size_t size)
{
   if (buffer != nullptr && size > 0)
      DLError(buffer, size);
}

HMODULE DLOpen(const wchar_t *path, wchar_t *errorText, size_t errorTextSize)
{
   char *utf8Path = UTF8StringFromWideString(path);
   HMODULE module = dlopen(utf8Path, RTLD_NOW | RTLD_LOCAL);
   MemFree(utf8Path);
   if (module == nullptr)
   {
      KeepError(dlerror());
      CopyError(errorText, errorTextSize);
   }
   return module;
}

void DLClose(HMODULE module)
{
   if (module != nullptr)
      dlclose(module);
}

void *DLGetSymbolAddr(HMODULE module, const char *symbol, wchar_t *errorText, size_t errorTextSize)
{
   dlerror();
   void *address = dlsym(module, symbol);
   if (address == nullptr)
   {
      KeepError(dlerror());
      CopyError(errorText, errorTextSize);
   }
   return address;
}

const wchar_t *DLError(wchar_t *buffer, size_t size)
{
   if (size == 0)
      return buffer;
   utf8_to_wchar(s_lastError, -1, buffer, size);
   buffer[size - 1] = 0;
   return buffer;
}
