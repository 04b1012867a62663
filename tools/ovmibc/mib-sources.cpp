// The source files of a compilation: the directories' files with an accepted
// extension (sub-directories too when asked) and the files named.
#include "mib-compiler.h"

#include <algorithm>
#include <cctype>
#include <dirent.h>
#include <sys/stat.h>

// Gathers the list of files to parse. Each directory is walked entry by entry, descending only in
// recursive mode, and files pass by their extension in lower case, so both a.mib and A.MIB match
// "mib". Files named on the command line are added without that test.
static bool HasAcceptedExtension(const std::string &name)
{
   size_t dot = name.rfind('.');
   if (dot == std::string::npos)
      return false;
   std::string extension = name.substr(dot + 1);
   std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return std::tolower(c); });
   return g_mibc.extensions.count(extension) > 0;
}

static bool IsDirectory(const std::string &path)
{
   struct stat info;
   return (stat(path.c_str(), &info) == 0) && S_ISDIR(info.st_mode);
}

static void ScanDirectory(const std::string &directory, std::vector<std::string> *sources)
{
   DIR *dir = opendir(directory.c_str());
   // A directory that cannot be opened adds nothing and gives no message.
   if (dir == nullptr)
      return;
   while (struct dirent *entry = readdir(dir))
   {
      std::string name = entry->d_name;
      if ((name == ".") || (name == ".."))
         continue;
      std::string path = directory + "/" + name;
      if (IsDirectory(path))
      {
         if (g_mibc.recursive)
            ScanDirectory(path, sources);
      }
      else if (HasAcceptedExtension(name))
      {
         sources->push_back(path);
      }
   }
   closedir(dir);
}

std::vector<std::string> CollectMibSources()
{
   std::vector<std::string> sources;
   for (const std::string &directory : g_mibc.directories)
      ScanDirectory(directory, &sources);
   sources.insert(sources.end(), g_mibc.files.begin(), g_mibc.files.end());
   // Directory order is unspecified; sorting makes it repeatable, which matters because the first
   // definition of a module wins. Duplicate paths stay in the list.
   std::sort(sources.begin(), sources.end());
   return sources;
}
