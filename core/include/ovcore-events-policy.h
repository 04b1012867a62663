// The event processing policy. Until event processing is built there is no
// policy to validate.
//
// Thread-safety: any thread.
#pragma once

// Checks the rules of the policy and reports the ones that refer to what no longer exists.
void ValidateEventProcessingPolicy();
