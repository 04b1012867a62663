// Source text of any shape must compile or fail with a diagnostic: never
// crash, hang, leak or read outside its input. The converter to the current
// syntax reads the same text through the same scanner. The parse is also
// run on its own, so that values left owned twice or not at all after a
// failed parse (which the pools would hide from the sanitizers) stop the run.
#include "compiler.h"
#include "lexer.h"

#include <ovsl-environment.h>
#include <ovsl-program.h>

#include <cstdlib>
#include <cstring>
#include <string>

int ovsl_yyparse(OVSL_Lexer *lexer, OVSL_Compiler *compiler, OVSL_ProgramBuilder *builder);

static void CheckValueOwnership(const char *source)
{
   OVSL_Environment env;
   OVSL_Compiler compiler(nullptr);
   OVSL_Lexer lexer(source, &compiler);
   OVSL_ProgramBuilder builder(&env);
   compiler.setLexer(&lexer);
   compiler.setBuilder(&builder);
   if (ovsl_yyparse(&lexer, &compiler, &builder) == 0)
      return;
   for (const OVSL_Instruction &instruction : builder.getCode())
   {
      if ((OVSLGetOperandKind(instruction.m_opCode) == OPERAND_CONSTANT) && (instruction.m_operand.m_constant->getRefCount() != 1))
         abort();
   }
}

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
   CheckValueOwnership(source.c_str());
   MemFree(OVSLConvertToV5(source.c_str()));
   return 0;
}
