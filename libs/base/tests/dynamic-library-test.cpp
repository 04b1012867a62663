// Plug-in library loading: libraries found on the library path with their symbols, and the
// reason of a failure kept for the caller.
#include <ovdl.h>

#include <gtest/gtest.h>

#include <cwchar>
#include <unistd.h>

TEST(DynamicLibrary, LoadsFromTheLibraryPathAndResolves)
{
   HMODULE module = DLOpen(L"libc.so.6");
   ASSERT_NE(module, nullptr);
   EXPECT_EQ(DLGetSymbolAddr(module, "getpid"), reinterpret_cast<void *>(&getpid));

   wchar_t error[256] = L"";
   EXPECT_EQ(DLGetSymbolAddr(module, "NoSuchSymbolAnywhere", error, countof(error)), nullptr);
   EXPECT_NE(wcsstr(error, L"NoSuchSymbolAnywhere"), nullptr) << error;
   DLClose(module);
}

TEST(DynamicLibrary, FailureLeavesTheReason)
{
   wchar_t error[256] = L"";
   EXPECT_EQ(DLOpen(L"/nonexistent/library.so", error, countof(error)), nullptr);
   EXPECT_NE(wcsstr(error, L"/nonexistent/library.so"), nullptr) << error;

   wchar_t again[256];
   EXPECT_STREQ(DLError(again, countof(again)), error);
   DLClose(nullptr);
}
