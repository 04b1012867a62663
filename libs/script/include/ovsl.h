// libovsl: the scripting language. Values and their operators, containers,
// classes and objects, the instruction set, compiled programs, the compiler,
// the environment scripts are compiled for, and the virtual machine that
// runs them.
#pragma once

#include "ovsl-array.h"
#include "ovsl-bytestream.h"
#include "ovsl-compiler.h"
#include "ovsl-datetime.h"
#include "ovsl-environment.h"
#include "ovsl-errors.h"
#include "ovsl-hashmap.h"
#include "ovsl-identifier.h"
#include "ovsl-instruction.h"
#include "ovsl-iterator.h"
#include "ovsl-json.h"
#include "ovsl-netclasses.h"
#include "ovsl-object.h"
#include "ovsl-operators.h"
#include "ovsl-program.h"
#include "ovsl-stack.h"
#include "ovsl-storage.h"
#include "ovsl-table.h"
#include "ovsl-value.h"
#include "ovsl-variable.h"
#include "ovsl-vm.h"
