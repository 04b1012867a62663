// The compiler's entry points: source text, narrow with or without its length or wide, parsed and
// built into an optimised program, or the first error's line and text in the diagnostic.
#include "compiler.h"
#include "lexer.h"

#include <ovsl-program.h>
#include <ovunicode.h>

#include <cstring>
#include <new>

// Compiles script text by wiring a compiler, a lexer and a program builder together on the stack
// for one run. The wide overload converts to UTF-8 and the narrow one measures its text, so both
// end in the overload that takes a length. A null result means failure, and only then are the
// error fields of the diagnostic written.
int ovsl_yyparse(OVSL_Lexer *lexer, OVSL_Compiler *compiler, OVSL_ProgramBuilder *builder);

OVSL_Program *OVSLCompile(const char *source, OVSL_Environment *env, OVSL_CompilationDiagnostic *diag)
{
   return OVSLCompile(source, (source != nullptr) ? strlen(source) : 0, env, diag);
}

OVSL_Program *OVSLCompile(const char *source, size_t length, OVSL_Environment *env, OVSL_CompilationDiagnostic *diag)
{
   // Warnings go straight into the caller's list, so they are reported for successful compilations
   // too.
   OVSL_Compiler compiler((diag != nullptr) ? &diag->warnings : nullptr);
   OVSL_Lexer lexer(source, length, &compiler);
   OVSL_ProgramBuilder builder(env);
   compiler.setLexer(&lexer);
   compiler.setBuilder(&builder);

   char errorText[256];
   builder.addFunction("$main", 0, errorText, sizeof(errorText));

   OVSL_Program *program = nullptr;
   try
   {
      // The lexer's constructor may already have recorded an error, so this is tested before
      // parsing as well as after it.
      if (!compiler.hasError() && (ovsl_yyparse(&lexer, &compiler, &builder) == 0) && !compiler.hasError())
      {
         // Waits for the end of the parse, when functions defined after their callers are known
         // too.
         builder.resolveLocalFunctionCalls();
         builder.optimize();
         program = builder.createProgram();
      }
   }
   catch (const std::bad_alloc &)
   {
      compiler.error("Out of memory");
   }
   if ((program == nullptr) && (diag != nullptr))
   {
      diag->errorLineNumber = compiler.getErrorLine();
      diag->errorText = compiler.getErrorText();
   }
   return program;
}

OVSL_Program *OVSLCompile(const wchar_t *source, OVSL_Environment *env, OVSL_CompilationDiagnostic *diag)
{
   char *utf8Source = UTF8StringFromWideString((source != nullptr) ? source : L"");
   OVSL_Program *program = OVSLCompile(utf8Source, env, diag);
   MemFree(utf8Source);
   return program;
}
