// The server's script library, which nothing loads, validates or starts from yet.
#include "ovcore-script-objects.h"

#include <ovsl-library.h>

OVSL_Library *GetServerScriptLibrary()
{
   static OVSL_Library library;
   return &library;
}

void LoadScripts() {}

void ValidateScripts() {}

void ExecuteStartupScripts() {}
