// What the tree load names in its messages.
#pragma once

#include <ovstring.h>

// The plural of a class name as the load messages use it: a final "y"
// becomes "ies", "chassis" stays as it is, anything else gets an "s".
String PluralOfClassName(const wchar_t *name);
