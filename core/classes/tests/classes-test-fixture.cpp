// The helpers the classes tests share: a server module loaded once and listed again after a
// store reset, the classes' clock set and moved by the test, and the poller messages kept.
#include "classes-test-fixture.h"

#include <ovcore-classes-clock.h>
#include <ovcore-kernel-config.h>

#include <cwchar>

namespace
{
time_t s_testNow = 0;

time_t TestNow()
{
   return s_testNow;
}

bool IsModuleListed(const wchar_t *name)
{
   for (const OVMODULE &module : g_moduleList)
   {
      if (wcscmp(module.name, name) == 0)
         return true;
   }
   return false;
}
} // namespace

const OVMODULE &LoadTestModule(const OVMODULE *&loaded, const wchar_t *path, const wchar_t *name)
{
   if (loaded == nullptr)
   {
      g_moduleLoadList.clear();
      g_moduleLoadList.add(path);
      EXPECT_TRUE(LoadServerModules());
      loaded = new OVMODULE(*g_moduleList.get(g_moduleList.size() - 1));
   }
   if (!IsModuleListed(name))
      g_moduleList.add(*loaded);
   return *loaded;
}

TestClassesClock::TestClassesClock()
{
   s_testNow = 1800000000;
   SetClassesClock(TestNow);
}

TestClassesClock::~TestClassesClock()
{
   SetClassesClock(nullptr);
}

void TestClassesClock::advance(time_t seconds)
{
   s_testNow += seconds;
}

time_t TestClassesClock::now() const
{
   return s_testNow;
}

bool PollerMessages::contains(const std::wstring &text) const
{
   for (const std::wstring &message : messages)
   {
      if (message.find(text) != std::wstring::npos)
         return true;
   }
   return false;
}
