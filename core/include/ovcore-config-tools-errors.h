// Configuration problems that the server finds in its own settings (a rule
// naming an object that is gone): told to the operator. Until the
// configuration subsystem is built they are only logged.
//
// Thread-safety: any thread.
#pragma once

// subsystem and tag classify the problem ("EPP", "invalid-object-id").
void ReportConfigurationError(const wchar_t *subsystem, const wchar_t *tag, const wchar_t *format, ...);
