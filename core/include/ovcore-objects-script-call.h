// The two texts that name a library script call wherever operators write
// one (scheduled tasks, items with a script source, server actions, script
// macros, client requests): "script.entry" or "script/entry", and an
// argument list "(a, "b, c", %(d, e))" whose elements become string values
// and whose %(...) elements become arrays.
//
// Thread-safety: both work only on the caller's buffers and VM.
#pragma once

#include <cstddef>
#include <vector>

class OVSL_Value;
class OVSL_VM;

// The entry-point buffer of ExtractScriptEntryPoint holds at least this
// many bytes.
constexpr size_t SCRIPT_ENTRY_POINT_SIZE = 127;

// Cuts the name in place at its first "." or "/": the trimmed rest goes to
// entryPoint as UTF-8 (at most 126 bytes, cut on a character boundary), empty
// without a separator. Returns the trimmed script name, inside the buffer.
wchar_t *ExtractScriptEntryPoint(wchar_t *name, char *entryPoint);

// The character a backslash and c stand for in a quoted text: a line feed,
// tab or carriage return for n, t and r, else c itself.
wchar_t UnescapedCharacter(wchar_t c);

// Parses a list from a writable text at the cursor, appending one new value
// of the VM per element. With inBrackets the cursor is on the opening
// parenthesis and the list ends at its matching closing one, else at the
// end of the text; either way the cursor is left on the character that ended
// the list. Quoted strings take \n, \t and \r and any other character after
// a backslash literally. Lists nest at most 32 levels deep. False on a syntax
// error, with nothing of this call left in values.
bool ParseValueList(OVSL_VM *vm, wchar_t **cursor, std::vector<OVSL_Value *> &values, bool inBrackets);
