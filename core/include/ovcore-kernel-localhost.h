// Facts about the machine the server runs on: its own addresses and a short
// description, used to name the holder of the database lock and to recognise
// a holder that ran on this machine.
//
// Thread-safety: every function may be called from any thread; the answers
// reflect the interfaces at the moment of the call.
#pragma once

#include <ovinetaddr.h>
#include <ovstring.h>

class InterfaceList;

// The first usable address of the server host's interfaces (see
// FirstUsableLocalAddress) as text; empty text when there is none.
String GetLocalIpAddress();
// Walking the interfaces and their addresses in order, software loopback
// interfaces (type 24) skipped: the first address that is neither
// unspecified, loopback, multicast (or above, for IPv4) nor link-local,
// with its prefix length; an invalid address when none is.
InetAddress FirstUsableLocalAddress(const InterfaceList &interfaces);

// Whether the address belongs to an interface other than software loopback.
bool IsLocalAddress(const InetAddress &address);

// Computer name, a blank and the operating system (name, release, machine),
// cut to the buffer.
void GetServerSystemDescription(wchar_t *buffer, size_t size);

// The server host's interfaces, new for the caller or null when they cannot
// be read. The topology layer above reads them and registers the reader.
typedef InterfaceList *(*LocalInterfaceListReader)();
void SetLocalInterfaceListReader(LocalInterfaceListReader reader);
// What the registered reader gives, new for the caller; null when no reader
// is registered or it cannot read them.
InterfaceList *ReadLocalInterfaceList();
