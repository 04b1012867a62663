// Configuration problems that the server finds in its own settings (a rule
// naming an object that is gone): a warning in the log and the system event
// SYS_CONFIGURATION_ERROR for the operator.
//
// Thread-safety: any thread.
#pragma once

// subsystem and tag classify the problem ("EPP", "invalid-object-id"); the
// text is cut to 4095 characters. The event comes from the server's cluster
// object, or from the server's own node without one, with the parameters
// "subsystem", "tag" and "description".
void ReportConfigurationError(const wchar_t *subsystem, const wchar_t *tag, const wchar_t *format, ...);
