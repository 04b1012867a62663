// libovsl: the scripting language. Values and their operators, containers,
// classes and objects.
#pragma once

#include "ovsl-array.h"
#include "ovsl-errors.h"
#include "ovsl-hashmap.h"
#include "ovsl-identifier.h"
#include "ovsl-iterator.h"
#include "ovsl-object.h"
#include "ovsl-operators.h"
#include "ovsl-value.h"
