// libovsl: the scripting language. Values and their operators, containers,
// classes and objects, the instruction set, compiled programs, the compiler
// and the environment scripts are compiled for.
#pragma once

#include "ovsl-array.h"
#include "ovsl-compiler.h"
#include "ovsl-environment.h"
#include "ovsl-errors.h"
#include "ovsl-hashmap.h"
#include "ovsl-identifier.h"
#include "ovsl-instruction.h"
#include "ovsl-iterator.h"
#include "ovsl-object.h"
#include "ovsl-operators.h"
#include "ovsl-program.h"
#include "ovsl-value.h"
