// Log form of the bytes an interactive SSH channel exchanges: on every
// line, what follows a word that names a password, secret, key or community
// is replaced by "***", so that a configuration restore, which sends the
// device's secrets, and the device's echo of it leave none in the log.
#pragma once

#include <cstddef>
#include <string>

std::string MaskSecretsForLog(const char *text, size_t size);
