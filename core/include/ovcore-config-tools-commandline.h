// The words of a command line that the server hands an agent as an action
// and its arguments: blanks (spaces only) separate words, single or double
// quotes group text with blanks into the current word and are dropped;
// there is no escape character and no failure. A line without any word
// gives one empty word.
//
// A stored command template is split before its macros are expanded, so
// that no value put in by a macro (an input field above all) can add a word,
// a program or shell syntax: each word is expanded on its own.
//
// Thread-safety: none needed; the functions keep no state.
#pragma once

#include <ovstrlist.h>

#include <memory>

class Alarm;
class NetObj;
class StringMap;

StringList SplitCommandLine(const wchar_t *command);

// The template's words, each expanded for the object and alarm (may be null)
// with the user's login name and the input fields (may be null).
StringList ExpandCommandLine(const wchar_t *commandTemplate, const std::shared_ptr<NetObj> &object, const Alarm *alarm,
                             const wchar_t *userName, const StringMap *inputFields);
