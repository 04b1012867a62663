// OpenSSL's queue of errors in the debug log: what a failed TLS call leaves
// behind is often the only explanation of the failure.
//
// Thread-safe: OpenSSL keeps one error queue per thread.
#pragma once

// Writes and empties the calling thread's OpenSSL error queue, one debug
// line per entry at the given level.
void LogOpenSSLErrorStack(int level);
