// The event processing policy as the server console shows it; before the
// event subsystem starts it has no rules.
//
// Thread-safety: any console thread; the policy is read under its lock.
#pragma once

class ServerConsole;

// The rule table: chain, rule number, GUID, version and comment per rule,
// then the number of rules.
void ShowEventProcessingPolicyRules(ServerConsole *console);
