// Server commands: object tools of the server-command type, run on the
// server host for a client. A client names the command by its text; only
// the text of a stored, enabled tool that the user may use runs, split into
// program and arguments before its macros are expanded, so neither the
// client's text nor an input value can add a program, an argument or shell
// syntax.
//
// The tool definitions are read from the database at each call (tables
// object_tools and object_tools_acl); the full object tool registry grows
// here.
//
// Thread-safety: any thread. An executor's output hooks run on its own
// monitor thread.
#pragma once

#include <ovprocexec.h>
#include <ovstring.h>

#include <memory>

class Alarm;
class OVCPMessage;
class StringList;
class StringMap;

// Whether the user may use the tool: the system user always, others when
// the tool's access list names the user, "Everyone" or a group the user is
// in. False also when the list cannot be read.
bool CheckObjectToolAccess(uint32_t toolId, uint32_t userId);

// The "; input fields: " suffix of audit lines (name="value" pairs, inner
// quotes and backslashes escaped), the password fields shown as "******";
// empty for an empty map.
String BuildAuditInputFieldsString(const StringMap &inputFields, const StringList *passwordFields);

// Where a running command's output goes; owned by the executor, destroyed
// with it.
class ServerCommandOutput
{
 public:
   virtual ~ServerCommandOutput() = default;
   // One chunk of output as wide text.
   virtual void onOutput(const wchar_t *text) = 0;
   // The output has ended (the process ended or was stopped); the executor
   // must not be destroyed from inside this call.
   virtual void onEnd(uint32_t executorId) = 0;
};

class ServerCommandExecutor : public ProcessExecutor
{
 public:
   // The output is read whether or not it is relayed, so that every
   // command's end reaches onEnd.
   ServerCommandExecutor(const StringList &arguments, const String &maskedCommand, bool relayOutput,
                         std::unique_ptr<ServerCommandOutput> output);
   ~ServerCommandExecutor() override;

   // The command with password input fields masked, for logs and audit.
   const wchar_t *getMaskedCommand() const { return m_maskedCommand.cstr(); }

 protected:
   void onOutput(const char *text, size_t length) override;
   void endOfOutput() override;

 private:
   String m_maskedCommand;
   bool m_relayOutput;
   std::unique_ptr<ServerCommandOutput> m_output;
};

// The executor, not yet started, for the request's VID_COMMAND on the object
// VID_OBJECT_ID with the alarm (may be null), its input fields and masked
// field names and VID_RECEIVE_OUTPUT; null when VID_COMMAND is the command
// of no enabled server-command tool the user may use.
std::shared_ptr<ServerCommandExecutor> CreateServerCommandExecutor(const OVCPMessage &request, const Alarm *alarm, uint32_t userId,
                                                                   const wchar_t *loginName, std::unique_ptr<ServerCommandOutput> output);
