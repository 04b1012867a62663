// Credentials of outside services as objects store them: the whole text
// encrypted under the object's GUID (the "ovenc1:" form), read back in
// clear; a value stored before it was kept encrypted is read as it stands
// and is to be written encrypted at the next save.
//
// Thread-safety: pure functions.
#pragma once

#include <ovstring.h>
#include <ovuuid.h>

#include <string>

// The stored form of a credential text (UTF-8); empty for none, and for a
// text that cannot be encrypted, which is never stored in clear.
String ProtectCredentials(const uuid &guid, const std::string &credentials);
// The credential text (UTF-8) of a stored value.
std::string RevealCredentials(const uuid &guid, const String &stored);
// True for a stored value that is not in the encrypted form yet.
bool IsPlainStoredCredentials(const String &stored);
