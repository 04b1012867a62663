// How object creation reads the members of its JSON request. Clients send
// numbers as JSON numbers or as texts, so the readings are lenient where
// the request format allows it and give the default for anything else.
// And the one reading the client message form needs beyond the message's
// own: a text field cut to its room.
//
// Thread-safety: any thread; the request is only read.
#pragma once

#include <ovinetaddr.h>
#include <ovstring.h>

#include <cstddef>
#include <cstdint>

class OVCPMessage;
typedef struct json_t json_t;

// The member read as json_integer_or reads a number (reals and a missing
// member give the default) and used as 32 bits.
int32_t ReadIntegerMember(json_t *request, const char *name, int32_t defaultValue = 0);
// true and false; the texts "true" and "false" in any case (other texts
// are false); integers, non-zero being true. Anything else is false.
bool ReadBooleanMember(json_t *request, const char *name);
// A JSON text only (empty otherwise), cut to maxLength characters.
String ReadTextMember(json_t *request, const char *name, size_t maxLength = SIZE_MAX);
// An address text, optionally followed by "/" and the mask length; invalid
// when either part does not read.
InetAddress ReadAddressMember(json_t *request, const char *name);
// The field's text (empty without the field), cut to maxLength characters.
String ReadTextField(const OVCPMessage &request, uint32_t fieldId, size_t maxLength = SIZE_MAX);
