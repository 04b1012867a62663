#include "launcher.h"

#include <ovterminal.h>

int ServiceFunctionNotSupported(const char *function)
{
   WriteToTerminalEx(L"%s is not supported on this platform (run the server under the system service manager instead)\n", function);
   return EXIT_CODE_OPTION_ACTION;
}
