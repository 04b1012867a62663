// Packages for the store and deployment tests: a row of "agent_pkg" and a
// small file in the data folder's "packages", which the test's data folder
// holds.
#pragma once

#include <ovcore-comm-packages.h>

#include <string>

PackageDetails AddStoredPackage(const std::string &dataFolder, uint32_t id, const wchar_t *type, const wchar_t *platform,
                                const wchar_t *version, const char *file);
