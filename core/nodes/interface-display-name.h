// The object name of a reported interface as "Objects.Interfaces.UseAliases"
// asks for it: 1 the alias, 2 "alias (name)", 3 "name (alias)", anything
// else the name (the description when the name is empty); the name alone
// without an alias. At most 63 characters.
#pragma once

#include <ovsrvndd.h>
#include <ovstring.h>

String InterfaceDisplayName(const InterfaceInfo &info, int useAliases);
