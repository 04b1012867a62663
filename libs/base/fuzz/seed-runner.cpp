// Runs a fuzz target once over every file of the seed folders it is given,
// in the build that runs the tests, so each target still builds, runs and
// meets a regression among its seeds there; the libFuzzer build of the same
// target searches beyond them. Fails when the folders hold no seed at all, so
// a lost corpus is noticed.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int *argc, char ***argv);

namespace
{
std::vector<std::filesystem::path> SeedFiles(const char *folder)
{
   std::vector<std::filesystem::path> files;
   std::error_code error;
   for (std::filesystem::recursive_directory_iterator it(folder, error), end; !error && (it != end); it.increment(error))
      if (it->is_regular_file())
         files.push_back(it->path());
   if (error)
      fprintf(stderr, "cannot read seed folder %s: %s\n", folder, error.message().c_str());
   std::sort(files.begin(), files.end());
   return files;
}

// An exact-size copy, as libFuzzer hands it, so a read past the end reads
// past an allocation rather than into the next seed.
void RunOne(const std::filesystem::path &file)
{
   std::ifstream in(file, std::ios::binary);
   std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
   auto *input = new uint8_t[bytes.size()];
   std::copy(bytes.begin(), bytes.end(), input);
   LLVMFuzzerTestOneInput(input, bytes.size());
   delete[] input;
}
}

int main(int argc, char **argv)
{
   if (LLVMFuzzerInitialize != nullptr)
      LLVMFuzzerInitialize(&argc, &argv);
   size_t count = 0;
   for (int i = 1; i < argc; i++)
   {
      for (const auto &file : SeedFiles(argv[i]))
      {
         RunOne(file);
         count++;
      }
   }
   if (count == 0)
   {
      fprintf(stderr, "no seeds to run\n");
      return 1;
   }
   printf("%zu seeds run\n", count);
   return 0;
}
