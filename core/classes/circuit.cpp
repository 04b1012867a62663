#include "ovcore-classes-circuit.h"

#include <ovtext.h>

Circuit::Circuit(const wchar_t *circuitName) : DataCollectionTarget(circuitName, POLL_TYPE_AUTOBIND) {}
