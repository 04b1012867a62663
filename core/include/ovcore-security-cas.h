// Single sign-on through a Central Authentication Service: the settings
// under "CAS.", reread at start-up and after each change of one of them,
// and the validation of a service ticket with the CAS server.
//
// Thread-safety: any thread; settings are copied under one mutex, never
// held across network I/O.
#pragma once

void CASReadSettings();

// True when the CAS server vouches for the ticket; loginName (64 wide
// characters) then holds the user name it names.
bool CASValidateTicket(const char *ticket, wchar_t *loginName);
