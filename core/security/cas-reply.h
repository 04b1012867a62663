// Reading a CAS service validation reply: the HTTP body, the success
// element, the user and the first proxy of a proxied ticket, found by the
// literal element lookup of the protocol's XML (no attributes, no other
// prefixes).
#pragma once

#include <string>

#define CAS_ERROR_AUTHENTICATION_FAILURE (-1)
#define CAS_ERROR_TLS (-11)
#define CAS_ERROR_BAD_RESPONSE (-13)
#define CAS_ERROR_CONNECT (-20)
#define CAS_ERROR_INVALID_CONTENT (-21)
#define CAS_ERROR_PROXY (-22)
#define CAS_ERROR_TIMEOUT (-23)

// The text between the first "<name>" and the first "</name>" after it;
// false when either is missing.
bool FindCASElement(const std::string &text, const char *name, std::string *content);

// 0 with the user name (at most 63 wide characters) in loginName, or a
// CAS_ERROR_ code after a debug line with its reason.
int ParseCASValidationReply(const std::string &reply, wchar_t loginName[64]);
