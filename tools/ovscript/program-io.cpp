// Script sources and compiled programs read whole, and programs written in compiled form to a
// file readable by its owner only, each failure reported on the terminal.
#include "program-io.h"
#include <ovbytestream.h>
#include <ovfileio.h>
#include <ovsl-program.h>
#include <ovterminal.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

// Size of the buffer for the loader's reason.
#define LOAD_ERROR_TEXT_SIZE 1024

static bool ReadWholeFile(const std::string &fileName, std::string *content)
{
   int fd = open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
   if (fd == -1)
      return false;
   content->clear();
   char buffer[65536];
   bool complete;
   for (;;)
   {
      ssize_t bytes = read(fd, buffer, sizeof(buffer));
      if (bytes > 0)
      {
         content->append(buffer, static_cast<size_t>(bytes));
         continue;
      }
      if (bytes < 0 && errno == EINTR)
         continue;
      complete = (bytes == 0);
      break;
   }
   int readError = errno;
   close(fd);
   errno = readError;
   return complete;
}

bool ReadSourceFile(const std::string &fileName, std::string *source, bool withReason)
{
   if (ReadWholeFile(fileName, source))
      return true;
   if (withReason)
      WriteToTerminalEx(L"Error: cannot load input file \"%s\" (%s)\n", fileName.c_str(), strerror(errno));
   else
      WriteToTerminalEx(L"Error: cannot load input file \"%s\"\n", fileName.c_str());
   return false;
}

OVSL_Program *LoadProgramFile(const std::string &fileName)
{
   std::string content;
   if (!ReadSourceFile(fileName, &content, false))
      return nullptr;

   ConstByteStream stream(reinterpret_cast<const uint8_t *>(content.data()), content.size());
   wchar_t errorText[LOAD_ERROR_TEXT_SIZE] = L"";
   OVSL_Program *program = OVSL_Program::load(stream, errorText, LOAD_ERROR_TEXT_SIZE);
   if (program == nullptr)
      WriteToTerminalEx(L"%ls\n", errorText);
   return program;
}

bool WriteProgramFile(const OVSL_Program &program, const std::string &fileName)
{
   int fd = open(fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
   if (fd == -1)
   {
      WriteToTerminalEx(L"ERROR: cannot open output file \"%s\": %s\n", fileName.c_str(), strerror(errno));
      return false;
   }

   ByteStream stream(8192);
   program.serialize(stream);
   bool written = WriteFully(fd, stream.buffer(), stream.size());
   int writeError = errno;
   if (close(fd) != 0 && written)
   {
      written = false;
      writeError = errno;
   }
   if (!written)
      WriteToTerminalEx(L"ERROR: cannot write output file \"%s\": %s\n", fileName.c_str(), strerror(writeError));
   return written;
}
