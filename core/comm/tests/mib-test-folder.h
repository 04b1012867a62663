// A data folder of its own for a test: the server's data folder points to
// it while the object lives, and it is removed with everything in it.
#pragma once

#include "temp-folder.h"

#include <ovcore-kernel-config.h>
#include <ovdirs.h>
#include <ovtext.h>

#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <string>

class MibTestFolder
{
 public:
   MibTestFolder()
   {
      std::wstring wide(m_folder.path().begin(), m_folder.path().end());
      wcslcpy(g_orvanedDataDir, wide.c_str(), MAX_PATH);
      SetOrvaneDataDirectory(wide.c_str());
   }
   ~MibTestFolder() { SetOrvaneDataDirectory(nullptr); }

   std::string file(const char *name) const { return m_folder.file(name); }
   std::string treeFileA() const { return file("orvane.cmib"); }
   std::wstring treeFile() const
   {
      std::string path = treeFileA();
      return std::wstring(path.begin(), path.end());
   }
   void removeTreeFile() const { std::filesystem::remove(treeFileA()); }

 private:
   TempFolder m_folder{"ovmibtest"};
};
