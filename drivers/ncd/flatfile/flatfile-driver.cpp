// The flat-file driver: each message's text appended to a file as one line.
#include "ncd-library.h"

#include <ovconfig.h>
#include <ovlog.h>
#include <ovstring.h>
#include <ovunicode.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#define FLATFILE_DEBUG_TAG L"ncd.flatfile"

namespace
{
const NCConfigurationTemplate s_template = {false, false};

class FlatFileDriver : public NCDriver
{
   String m_fileName;

 public:
   explicit FlatFileDriver(const wchar_t *fileName) : m_fileName(String(fileName).left(259)) {}

   int send(const NCMessage &message) override
   {
      char *path = UTF8StringFromWideString(m_fileName);
      FILE *file = fopen(path, "a");
      MemFree(path);
      if (file == nullptr)
      {
         ovlog_debug_tag(FLATFILE_DEBUG_TAG, 4, L"Cannot open file %ls (%hs)", m_fileName.cstr(), strerror(errno));
         return -1;
      }
      const char *text = (message.body != nullptr) ? message.body : "";
      bool written = fputs(text, file) >= 0;
      fputc('\n', file);
      bool closed = fclose(file) == 0;
      return (written && closed) ? 0 : -1;
   }

   bool checkHealth() override { return true; }
};

NCDriver *CreateFlatFileDriver(Config *config)
{
   const wchar_t *fileName = config->getValue(L"/FlatFile/OutputFile");
   if (fileName == nullptr)
   {
      ovlog_write_tag(OVLOG_ERROR, FLATFILE_DEBUG_TAG, L"Cannot create driver instance (output file name not set)");
      return nullptr;
   }
   return new FlatFileDriver(fileName);
}
} // namespace

NCD_DEFINE_LIBRARY("FlatFile", &s_template, CreateFlatFileDriver)
