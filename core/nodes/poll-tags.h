// The debug tags of the polls that other classes run through nodes, one
// spelling for the files that share them.
#pragma once

inline constexpr const wchar_t *STATUS_POLL_TAG = L"poll.status";
inline constexpr const wchar_t *CONF_POLL_TAG = L"poll.conf";
