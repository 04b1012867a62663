// The shell driver: each message starts the configured command line with the message's
// recipient, subject and text put in for "${recipient}", "${subject}" and "${text}". A
// value is inserted as literal text for the place it lands: the shell never reads it as
// quotes, expansions or separators. Templates that begin with "[" are the argument-list
// form, run without a shell, where a quote inside a quoted item is doubled.
#pragma once

#include <ovprocexec.h>
#include <ovsrv-nc.h>
#include <ovstring.h>

#define SHELL_DEBUG_TAG L"ncd.shell"

// The command line for one message; a null value inserts nothing.
String ExpandShellCommand(const wchar_t *command, const wchar_t *recipient, const wchar_t *subject, const wchar_t *text);

// Runs a command on its own, writing each line of its output to the debug
// log, and deletes itself when the command has ended.
class OutputLoggingExecutor : public ProcessExecutor
{
 protected:
   void onOutput(const char *text, size_t length) override;

 public:
   explicit OutputLoggingExecutor(const wchar_t *command) : ProcessExecutor(command, true, true) { m_sendOutput = true; }
};
