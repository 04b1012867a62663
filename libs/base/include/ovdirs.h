// Folders of the installation. Each folder can be moved by an environment
// variable, so packagers and test runs need no rebuild:
//   binaries      ORVANE_BINDIR    default: folder of the running executable
//   data          ORVANE_DATADIR   default: /var/lib/orvane
//   configuration ORVANE_CONFDIR   default: /etc
//   libraries     ORVANE_LIBDIR    default: folder that holds liborvane itself
//   shared files  ORVANE_SHAREDIR  default: <prefix>/share/orvane, where the
//                                  prefix is the folder above the library
//                                  folder (above "lib/<arch>" for multi-arch)
// SetOrvaneDataDirectory wins over the variable for the data folder.
// Paths have no trailing separator.
//
// Thread-safe.
#pragma once

#include "ovtypes.h"

enum OrvaneDirectoryType : int
{
   ovDirBinaries = 0,
   ovDirData = 1,
   ovDirConfiguration = 2,
   ovDirLibraries = 3,
   ovDirShared = 4
};

// Writes the folder into the buffer (size in characters; the path is cut to fit).
void GetOrvaneDirectory(OrvaneDirectoryType type, wchar_t *buffer, size_t size = MAX_PATH);
// Makes the data folder the given one for the rest of the process (null resets).
void SetOrvaneDataDirectory(const wchar_t *path);

// Placeholder of a configuration file path that no option has set yet.
#define CONFIG_FILE_SEARCH_PLACEHOLDER L"{search}"

// Resolves where a program's configuration file is when no command-line
// option named it (the path is empty or holds CONFIG_FILE_SEARCH_PLACEHOLDER):
// the environment variable ORVANED_CONFIG when set, else the configuration
// folder followed by "/<fileName>". Any other path is left as it is. Shared by
// the server and the database manager so both find the same file.
void ResolveConfigFileLocation(wchar_t *path, size_t size, const wchar_t *fileName = L"orvaned.conf");
