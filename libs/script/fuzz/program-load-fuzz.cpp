// libFuzzer target: compiled-program files from untrusted storage. Whatever
// the bytes, loading must end in a program or a message; a loaded program
// must list and write itself again without touching memory it does not own.
#include <ovsl-program.h>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   ConstByteStream stream(data, size);
   wchar_t error[256];
   OVSL_Program *program = OVSL_Program::load(stream, error, 256);
   if (program == nullptr)
      return 0;

   FILE *sink = fopen("/dev/null", "w");
   program->dump(sink);
   fclose(sink);
   ByteStream copy;
   program->serialize(copy);
   delete program;
   return 0;
}
