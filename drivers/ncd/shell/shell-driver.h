// The shell driver: each message starts the configured command with the message's recipient,
// subject and text standing for "${recipient}", "${subject}" and "${text}" (names compared
// without regard to case; any other "${...}" stands for nothing).
//
// No value ever becomes shell text. The template is turned into a script in which each macro
// is a reference to an environment variable holding the value (SHELL_VARIABLE_*), spelled
// for the context the macro stands in ("${V}" in double quotes and here-documents, "\"${V}\""
// outside quotes, the single quotes closed and reopened around it inside them, escaped as
// backticks need), and /bin/sh is started with the values in its environment: the shell
// parses only the template's own text, and an expansion's result is never parsed again.
// The exceptions are the shell's own re-readers: the arguments of eval, trap and alias are
// read a second time as commands, so inside them the first reading yields the reference
// itself ("${V}" as literal text, spelled for where it stands in the re-read text) and only
// the second reading expands it; a value never reaches either reading.
//
// Templates that begin with "[" (after white space, the executor's rule) are the
// argument-list form, run without a shell: the template is split into its items first and
// the values are then put into the items, each item one argument.
//
// Where no spelling can work, the message is refused instead of run: a macro inside a
// here-document whose delimiter is quoted (nothing expands there), inside $((...)) with a
// value that is not a whole number (the shell would evaluate it as an expression), in text
// read as commands by two re-readers in turn (eval's argument holding a command substitution
// that runs eval itself), or after text that shells read in different ways ($'...', "((", a
// "$((" holding what only a command could).
//
// A template that hands text to another program that parses it (sh -c, ssh, awk, a here-
// document fed to a shell) hands it the value as that program's text; such a template refers
// to the variable inside the text it hands over (sh -c 'logger "$OV_MESSAGE_SUBJECT"').
#pragma once

#include <ovprocexec.h>
#include <ovsrv-nc.h>
#include <ovstring.h>

#include <string>
#include <utility>
#include <vector>

#define SHELL_DEBUG_TAG L"ncd.shell"

#define SHELL_VARIABLE_RECIPIENT L"OV_MESSAGE_RECIPIENT"
#define SHELL_VARIABLE_SUBJECT L"OV_MESSAGE_SUBJECT"
#define SHELL_VARIABLE_TEXT L"OV_MESSAGE_TEXT"

// A message's values; a null value stands for empty text.
struct ShellMessageValues
{
   const wchar_t *recipient;
   const wchar_t *subject;
   const wchar_t *text;
};

// What one message starts: the program with its arguments, and the environment variables
// that carry the values.
struct ShellInvocation
{
   StringList arguments;
   std::vector<std::pair<String, String>> environment;
};

// False when the template cannot be run for these values (a malformed list form, or a
// macro where no reference can work).
bool BuildShellInvocation(const wchar_t *command, const ShellMessageValues &values, ShellInvocation *invocation);

// Runs a command on its own, writing each line of its output to the debug
// log, and deletes itself when the command has ended.
class OutputLoggingExecutor : public ProcessExecutor
{
 protected:
   void onOutput(const char *text, size_t length) override;

 public:
   explicit OutputLoggingExecutor(const StringList &arguments) : ProcessExecutor(arguments, true) { m_sendOutput = true; }
};
