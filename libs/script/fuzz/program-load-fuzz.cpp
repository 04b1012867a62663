// libFuzzer target: compiled-program files from untrusted storage. Whatever
// the bytes, loading must end in a program or a message. A loaded program
// must list itself, and the file it writes must load again and write the
// same bytes: what the reader accepts, the writer keeps.
#include <ovsl-program.h>
#include <cstdio>
#include <cstdlib>

namespace
{
OVSL_Program *Load(const uint8_t *data, size_t size)
{
   ConstByteStream stream(data, size);
   wchar_t error[256];
   return OVSL_Program::load(stream, error, 256);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   OVSL_Program *program = Load(data, size);
   if (program == nullptr)
      return 0;

   FILE *sink = fopen("/dev/null", "w");
   program->dump(sink);
   fclose(sink);

   ByteStream first;
   program->serialize(first);
   delete program;

   OVSL_Program *again = Load(first.buffer(), first.size());
   if (again == nullptr)
      abort();
   ByteStream second;
   again->serialize(second);
   delete again;
   if ((first.size() != second.size()) || (memcmp(first.buffer(), second.buffer(), first.size()) != 0))
      abort();
   return 0;
}
