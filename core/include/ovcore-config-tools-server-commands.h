// Server commands: object tools of the server-command type, run on the
// server host for a client. A client names the tool by its id; only the
// command of a stored, enabled server-command tool that the user may use
// runs, split into program and arguments before its macros are expanded, so
// no input value can add a program, an argument or shell syntax. Which
// input fields are passwords comes from the tool, never from the client.
//
// The tool definitions are read from the database at each call.
//
// Thread-safety: any thread. An executor's output hooks run on its own
// monitor thread.
#pragma once

#include <ovprocexec.h>
#include <ovstring.h>

#include <memory>
#include <string>

class Alarm;
class NetObj;
class OVCPMessage;
class StringList;
class StringMap;

// Whether a server command may run with an object of the class as context:
// nodes, clusters, subnets, zones, containers, collectors, the service root
// and the facility classes.
bool IsServerCommandObjectClass(int objectClass);

// Whether the user may use the tool: the system user always, others when
// the tool's access list names the user, "Everyone" or a group the user is
// in. False also when the list cannot be read.
bool CheckObjectToolAccess(uint32_t toolId, uint32_t userId);

// The copy of the input fields with every password field that is present
// masked as "******"; false (no copy) when either is absent or empty.
bool CreateMaskedInputFields(const StringMap *inputFields, const StringList *passwordFields, StringMap *masked);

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
   ServerCommandExecutor(const StringList &arguments, const String &maskedCommand, const String &auditInputFields, bool relayOutput,
                         std::unique_ptr<ServerCommandOutput> output);
   ~ServerCommandExecutor() override;

   // The command with password input fields masked, for logs and audit.
   const wchar_t *getMaskedCommand() const { return m_maskedCommand.cstr(); }
   // The input fields as audit records show them (BuildAuditInputFieldsString).
   const wchar_t *getAuditInputFields() const { return m_auditInputFields.cstr(); }

 protected:
   void onOutput(const char *text, size_t length) override;
   void endOfOutput() override;

 private:
   String m_maskedCommand;
   String m_auditInputFields;
   bool m_relayOutput;
   std::string m_partialCharacter; // the bytes of a character split between chunks
   std::unique_ptr<ServerCommandOutput> m_output;
};

// The executor, not yet started, for the tool VID_TOOL_ID on the object
// VID_OBJECT_ID with the alarm (may be null), the request's input fields and
// VID_RECEIVE_OUTPUT. Null with the reason in rcc: RCC_INVALID_TOOL_ID (no
// such tool), RCC_INCOMPATIBLE_OPERATION (no server command),
// RCC_TOOL_DISABLED, RCC_ACCESS_DENIED or RCC_DB_FAILURE.
std::shared_ptr<ServerCommandExecutor> CreateServerCommandExecutor(const OVCPMessage &request, const Alarm *alarm, uint32_t userId,
                                                                   const wchar_t *loginName, std::unique_ptr<ServerCommandOutput> output,
                                                                   uint32_t *rcc);
// The executor, not yet started, for a stored command template already
// checked by the caller: split before its macros are expanded for the object,
// the alarm (may be null), the login name and the input fields.
std::shared_ptr<ServerCommandExecutor> CreateServerCommandExecutor(const wchar_t *commandTemplate, const std::shared_ptr<NetObj> &object,
                                                                   const Alarm *alarm, const wchar_t *loginName,
                                                                   const StringMap &inputFields, const StringList &passwordFields,
                                                                   bool relayOutput, std::unique_ptr<ServerCommandOutput> output);
