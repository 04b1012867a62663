// Source text of any shape must compile or fail with a diagnostic: never
// crash, hang, leak or read outside its input. The converter to the current
// syntax reads the same text through the same scanner.
#include <ovsl-compiler.h>
#include <ovsl-environment.h>
#include <ovsl-program.h>

#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   std::string source(reinterpret_cast<const char *>(data), size);
   source.resize(strlen(source.c_str()));

   OVSL_Environment env;
   OVSL_CompilationDiagnostic diag;
   OVSL_Program *program = OVSLCompile(source.c_str(), &env, &diag);
   if (program != nullptr)
   {
      ByteStream stream;
      program->serialize(stream);
      delete program;
   }
   MemFree(OVSLConvertToV5(source.c_str()));
   return 0;
}
