// Helpers shared by the file-transfer sources of the agent connection.
#pragma once

// The last element of a path, after its last "/" or "\": agents get bare
// file names whatever the server's platform wrote.
const wchar_t *RemoteFileBaseName(const wchar_t *path);
