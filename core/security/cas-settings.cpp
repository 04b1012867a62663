// The settings of single sign-on ticket validation, which has none to read yet.
#include "ovcore-security-cas.h"

// Ticket validation, the only reader of the "CAS." settings, is not part of
// the server yet, so there is nothing to hold.
void CASReadSettings() {}
