// Copies of files and directory trees through std::filesystem.
#include "ovfilecopy.h"
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

bool CopyFileOrDirectory(const char *source, const char *destination)
{
   std::error_code error;
   fs::copy(fs::path(source), fs::path(destination), fs::copy_options::recursive | fs::copy_options::overwrite_existing, error);
   return !error;
}
