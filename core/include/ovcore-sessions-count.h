// Counting of registered client sessions, closing ones included.
//
// Thread-safety: any thread; the session registry is read under its lock.
#pragma once

enum ClientTypeFilter : int
{
   CLIENT_TYPE_ANY = -1,
   CLIENT_TYPE_DESKTOP = 0,
   CLIENT_TYPE_WEB = 1,
   CLIENT_TYPE_MOBILE = 2,
   CLIENT_TYPE_TABLET = 3,
   CLIENT_TYPE_APP = 4
};

// Sessions that pass every filter; loginName (compared exactly) may be null.
int GetSessionCount(bool includeSystemUser, bool includeUnauthenticated, ClientTypeFilter clientType, const wchar_t *loginName);
