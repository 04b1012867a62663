// Loads a built module through the server's loader for a test.
#include "module-loading.h"

#include <ovcore-kernel-config.h>
#include <ovcore-kernel-module-metadata.h>
#include <ovcore-kernel-modules.h>
#include <ovunicode-string.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

void LoadBuiltModule(const char *path, const char *name)
{
   g_moduleLoadList.clear();
   g_moduleLoadList.add(UTF8ToWide(path).c_str());
   ASSERT_TRUE(LoadServerModules());
   void *library = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
   ASSERT_NE(library, nullptr);
   auto metadata = static_cast<const OVM_METADATA *>(dlsym(library, "OVM_metadata"));
   ASSERT_NE(metadata, nullptr);
   EXPECT_STREQ(metadata->name, name);
   EXPECT_STREQ(metadata->vendor, "Tovik");
   dlclose(library);
}

std::string PollLines::text() const
{
   return WideToUTF8(m_lines.c_str());
}
