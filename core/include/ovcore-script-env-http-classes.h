// The constructors of the scripts' HTTP classes, reached through "new
// HttpRequest(...)" and "new HttpSession()": each checks that the server
// allows HTTP requests from scripts and that the script's user holds the
// system right to make them, and gives null otherwise.
//
// Thread-safety: they run on the thread of the VM that calls them.
#pragma once

#include <ovsl-value.h>

class OVSL_VM;

// "__new@HttpRequest": (url) for GET, or (method, url).
int F_NewHttpRequest(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
// "__new@HttpSession": no arguments.
int F_NewHttpSession(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
