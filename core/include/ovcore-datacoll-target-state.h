// The state bits every data collection target shares in its object state
// word; a node adds those of its protocols (ovcore-nodes-node-flags.h).
#pragma once

// The target, or one of its protocols, does not answer.
#define DCSF_UNREACHABLE 0x00000001u
// The target's own checks failed because something on the way to it is down.
#define DCSF_NETWORK_PATH_PROBLEM 0x00000002u
