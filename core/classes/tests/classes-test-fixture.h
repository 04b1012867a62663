// What the tests of classes fed by server modules share: a module loaded
// once into the server's module list and listed again after a store reset,
// its exported script functions, the object classes' clock moved by the
// test, and a session that keeps the poller messages.
#pragma once

#include <ovcore-kernel-modules.h>
#include <ovcore-sessions.h>

#include <gtest/gtest.h>

#include <ctime>
#include <dlfcn.h>
#include <string>
#include <vector>

// The module of the file, loaded on first use and put back into the module
// list whenever a store reset emptied it.
const OVMODULE &LoadTestModule(const OVMODULE *&loaded, const wchar_t *path, const wchar_t *name);

template <typename T> T TestModuleFunction(const OVMODULE &module, const char *name)
{
   void *entry = dlsym(module.handle, name);
   EXPECT_NE(entry, nullptr) << name;
   return reinterpret_cast<T>(entry);
}

// The object classes' clock reads this while a test holds a TestClassesClock.
class TestClassesClock
{
 public:
   TestClassesClock();
   ~TestClassesClock();
   void advance(time_t seconds);
   time_t now() const;
};

class PollerMessages : public ClientSession
{
 public:
   uint32_t getUserId() const override { return 0; }
   void sendPollerMsg(uint32_t requestId, const wchar_t *text) override { messages.push_back(text); }
   bool contains(const std::wstring &text) const;

   std::vector<std::wstring> messages;
};
