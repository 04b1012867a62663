// The steps of the store's activation that belong to the layers above the
// object model (loading caches, starting their threads, repairing their
// links): each is added at start-up and runs, in the order added, once the
// store's own steps are done.
//
// Thread-safety: added on the start-up thread before the activation.
#pragma once

using ObjectStoreActivationStep = void (*)();

// A step added before is not added again.
void AddObjectStoreActivationStep(ObjectStoreActivationStep step);
