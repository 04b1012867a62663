// Who holds the server end of the tool's connection. Any local user can
// listen on the administration port before the server does and would then
// receive the passwords the tool sends; the kernel's socket tables
// (/proc/net/tcp and /proc/net/tcp6) name the user that owns each socket,
// and the server end of a connection carries the owner of the listener
// that took it.
#pragma once

#include <netinet/in.h>
#include <optional>
#include <string>
#include <sys/types.h>

// The owner of the socket whose local end is `local` and whose remote end is
// `remote`, looked up in the text of one kernel TCP table; an IPv6 table
// names IPv4 ends in their mapped form. Nothing when no line matches.
std::optional<uid_t> FindSocketOwner(const std::string &table, const sockaddr_in &local, const sockaddr_in &remote);

// The owner of the server end of the connected IPv4 socket; nothing when
// the kernel's tables cannot be read or do not hold it.
std::optional<uid_t> FindPeerSocketOwner(int s);
