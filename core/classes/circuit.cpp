#include "ovcore-classes-circuit.h"

#include <ovtext.h>

Circuit::Circuit(const wchar_t *circuitName)
{
   wcslcpy(name, circuitName, NAME_SIZE);
}
