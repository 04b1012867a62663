// The compiler's entry points: source text in, an OVSL_Program out, with the
// outcome (the first error and every warning) in an OVSL_CompilationDiagnostic;
// and the converter that rewrites a script of the old syntax into the current
// one.
//
// Every call is self-contained (its own scanner, parser state and builder),
// so compilations may run on several threads at once as long as each uses an
// environment nobody changes meanwhile; the environment is only read and
// stays the caller's.
#pragma once

#include <ovarray.h>
#include <ovstring.h>

typedef struct json_t json_t;

class OVSL_Environment;
class OVSL_Program;

// A problem that did not stop the compilation (a deprecated form or function).
struct OVSL_CompilationWarning
{
   int32_t lineNumber;
   String message;

   OVSL_CompilationWarning(int32_t line, const wchar_t *text) : lineNumber(line), message(text) {}
};

// Outcome of one compilation. The error fields are set only when the
// compilation failed; warnings are appended in the order found, on success
// and on failure alike.
class OVSL_CompilationDiagnostic
{
public:
   int32_t errorLineNumber;
   String errorText;
   ObjectArray<OVSL_CompilationWarning> warnings;

   OVSL_CompilationDiagnostic() : errorLineNumber(0), warnings(0, 16, Ownership::True) {}

   // {"error": {"lineNumber", "message" (null without error text)},
   //  "warnings": [{"lineNumber", "message"}...]}; the caller owns the object.
   json_t *toJson() const;
};

// Compiles a UTF-8 source. Returns a new program owned by the caller, or null
// with the error in the diagnostic. The diagnostic may be null.
OVSL_Program *OVSLCompile(const char *source, OVSL_Environment *env, OVSL_CompilationDiagnostic *diag);
OVSL_Program *OVSLCompile(const wchar_t *source, OVSL_Environment *env, OVSL_CompilationDiagnostic *diag);
// The same for a source of the given length in bytes, such as a file's
// content: a zero byte in it is a compilation error, not the end of the script.
OVSL_Program *OVSLCompile(const char *source, size_t length, OVSL_Environment *env, OVSL_CompilationDiagnostic *diag);

// Rewrites a script of the old syntax (where "." concatenates and "->"
// selects a member) into the current syntax. Returns new UTF-8 text
// (MemFree), or null only when memory runs out.
char *OVSLConvertToV5(const char *source);
char *OVSLConvertToV5(const wchar_t *source);
