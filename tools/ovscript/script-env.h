// OVSL_ExternalScriptEnv: the script environment of the console script
// host. Besides the language's own library it offers file access (IO) and
// the small native module OS, because a script run from a shell is trusted
// as much as the user who starts it.
//
// Not thread-safe, like every environment: built, then only read.
#pragma once

#include <ovsl-environment.h>

class OVSL_ExternalScriptEnv : public OVSL_Environment
{
public:
   OVSL_ExternalScriptEnv();
};
