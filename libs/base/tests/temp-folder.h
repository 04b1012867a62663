// A folder of its own under /tmp for a test, removed with everything in it
// when the object goes.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class TempFolder
{
 public:
   // The folder's name starts with the prefix, so a folder left behind by
   // a crash tells which test made it.
   explicit TempFolder(const std::string &prefix)
   {
      std::string pattern = "/tmp/" + prefix + ".XXXXXX";
      std::vector<char> name(pattern.begin(), pattern.end());
      name.push_back(0);
      m_path = mkdtemp(name.data());
   }
   ~TempFolder()
   {
      std::error_code ignored;
      std::filesystem::remove_all(m_path, ignored);
   }
   TempFolder(const TempFolder &) = delete;
   TempFolder &operator=(const TempFolder &) = delete;

   const std::string &path() const { return m_path; }
   std::string file(const std::string &name) const { return m_path + "/" + name; }

 private:
   std::string m_path;
};

// A folder that lasts until the test process ends, for the files that a
// process-wide fixture hands out: the suite starts thousands of processes,
// and what each left behind would fill the disk.
inline std::string ProcessTempFolder(const std::string &prefix)
{
   static std::mutex lock;
   static std::vector<std::unique_ptr<TempFolder>> folders;
   std::lock_guard<std::mutex> guard(lock);
   folders.push_back(std::make_unique<TempFolder>(prefix));
   return folders.back()->path();
}

