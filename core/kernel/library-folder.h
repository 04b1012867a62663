// The folder of the server's plug-ins (modules, device drivers): the
// configured "LibraryDirectory", or the installation's library folder when
// none is configured.
#pragma once

#include <ovstring.h>

String GetServerLibraryFolder();
