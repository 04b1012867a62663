// What a creation hook script ("Hook::CreateInterface", "Hook::CreateSubnet")
// answered of an object a node is about to create.
//
// Thread-safety: a value.
#pragma once

#include <ovstring.h>

// What a creation hook script said of a new object: a missing, empty or
// unloadable script accepts; a failed one rejects.
enum class CreationHookVerdict
{
   UNAVAILABLE,
   ACCEPTED,
   REJECTED,
   FAILED
};

struct CreationHookOutcome
{
   CreationHookVerdict verdict = CreationHookVerdict::UNAVAILABLE;
   int reason = 0;   // the VM failure reason when unavailable
   String errorText; // when failed
   // "not found", "is empty" or "cannot be loaded".
   const wchar_t *unavailableText() const;
};
