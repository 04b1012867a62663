// Facts about the machine the server runs on: its own addresses and a short
// description, used to name the holder of the database lock and to recognise
// a holder that ran on this machine.
//
// Thread-safety: every function may be called from any thread; the answers
// reflect the interfaces at the moment of the call.
#pragma once

#include <ovinetaddr.h>
#include <ovstring.h>

// The first address of a local interface that is up and neither loopback nor
// link-local (IPv4 preferred, in interface order); empty text when there is
// none.
String GetLocalIpAddress();

// Whether the address belongs to a local interface other than loopback.
bool IsLocalAddress(const InetAddress &address);

// Computer name, a blank and the operating system (name, release, machine),
// cut to the buffer.
void GetServerSystemDescription(wchar_t *buffer, size_t size);
