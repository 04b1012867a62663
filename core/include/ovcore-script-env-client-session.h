// The script environment of a client's request: the server environment,
// whose print and trace output goes to the client as it is made, each line
// in the request's reply message (VID_MESSAGE) sent through the session.
// The session is reached through its send operation, as the sessions sit
// above the script environment.
//
// Thread-safety: used by the one thread that runs the script; the message
// is reused for every line, so the lines leave in order.
#pragma once

#include "ovcore-script-env-server.h"

#include <functional>

class OVCPMessage;

// The session's send operation.
typedef std::function<void(const OVCPMessage &)> ScriptOutputSender;

class OVSL_ClientSessionEnv : public OVSL_ServerEnv
{
 public:
   // The message is borrowed and must outlive every run.
   OVSL_ClientSessionEnv(ScriptOutputSender send, OVCPMessage *message);

   // A null text sends the message as it stands.
   void print(const wchar_t *text) override;
   // The text with a line feed to the client, then to the log as the server
   // environment writes it.
   void trace(int level, const wchar_t *text) override;

 private:
   void send(const wchar_t *text);

   const ScriptOutputSender m_send;
   OVCPMessage *const m_message;
};
