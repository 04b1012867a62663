// The debug tags of the module: one for the module, one for the sessions,
// whose lines carry the session's identifier as their object.
#pragma once

constexpr const wchar_t *NTCB_MODULE_TAG = L"ntcb";
constexpr const wchar_t *NTCB_SESSION_TAG = L"ntcb.session";
