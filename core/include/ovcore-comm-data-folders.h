// The folders below the data folder that hold the server's stores (policy
// file bodies, agent packages), created readable by the server's account
// only when missing.
//
// Thread-safety: any thread.
#pragma once

#include <ovstring.h>

String GetPrivateDataFolder(const wchar_t *name);
