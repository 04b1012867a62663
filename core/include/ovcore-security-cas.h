// Single sign-on through a Central Authentication Service: the settings
// under "CAS.", reread at start-up and after each change of one of them.
//
// Thread-safety: any thread.
#pragma once

void CASReadSettings();
