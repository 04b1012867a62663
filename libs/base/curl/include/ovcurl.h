// The HTTP client library's process-wide start, shared by the server and the
// plug-ins it loads, and the routes that tests give requests.
//
// Thread-safe: the start happens once, whichever thread asks first; the test
// routes are set by a test before it makes requests and read afterwards.
#pragma once

#include <string>
#include <vector>

// True when the HTTP client library is started (the first call starts it;
// later calls answer the same without starting it again).
bool InitializeLibCURL();

// What a test gives every request of the drivers, never set from any
// configuration: host:port:address entries that send fixed service hosts to
// a local stub, a CA file that makes the stub's certificate trusted, and a
// start that fails.
struct LibCURLTestRoutes
{
   std::vector<std::string> resolveEntries;
   std::string caFile;
   bool failInitialization = false;
};

void SetLibCURLTestRoutes(const LibCURLTestRoutes &routes);
LibCURLTestRoutes GetLibCURLTestRoutes();
