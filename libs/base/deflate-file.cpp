// Whole files compressed into gzip through zlib.
#include "ovdeflate.h"

#include "ovstring.h"

#include <cstdio>
#include <string>
#include <unistd.h>
#include <zlib.h>

static std::string ToUTF8Path(const wchar_t *path)
{
   char *utf8 = String(path).getUTF8String();
   std::string result(utf8);
   MemFree(utf8);
   return result;
}

static bool CopyIntoGzip(FILE *input, gzFile output)
{
   char buffer[65536];
   size_t n;
   while ((n = fread(buffer, 1, sizeof(buffer), input)) > 0)
   {
      if (gzwrite(output, buffer, static_cast<unsigned>(n)) != static_cast<int>(n))
         return false;
   }
   return !ferror(input);
}

bool DeflateFile(const wchar_t *inputFile, const wchar_t *outputFile)
{
   std::string inputPath = ToUTF8Path(inputFile);
   std::string outputPath = (outputFile != nullptr) ? ToUTF8Path(outputFile) : inputPath + ".gz";

   FILE *input = fopen(inputPath.c_str(), "rb");
   if (input == nullptr)
      return false;
   gzFile output = gzopen(outputPath.c_str(), "wb");
   if (output == nullptr)
   {
      fclose(input);
      return false;
   }
   bool copied = CopyIntoGzip(input, output);
   fclose(input);
   // Closing flushes the last block and the trailer, so it can fail too.
   bool success = (gzclose(output) == Z_OK) && copied;
   if (!success)
      unlink(outputPath.c_str());
   return success;
}
