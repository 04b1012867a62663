// The text that stands in a node's object message for a credential its
// user may not read (see MayReadCredentials). A modification message that
// carries the text back leaves that credential as it was, so a client that
// sends a whole form back keeps what it was not shown.
#pragma once

inline constexpr wchar_t MASKED_CREDENTIAL_TEXT[] = L"********";
