// The built-in constants every environment answers, by exact name.
#include <ovsl-environment.h>
#include <ovsl-value-manager.h>
#include <ovversion.h>
#include <algorithm>
#include <cstdint>
#include <cstring>

namespace
{
enum class ConstantKind
{
   INT32,
   BOOLEAN,
   TEXT
};

struct BuiltinConstant
{
   const char *name;
   ConstantKind kind;
   int32_t number;
   const char *text;
};
} // namespace

static const BuiltinConstant s_constants[] = {
   {"MacAddressNotation::FLAT_STRING", ConstantKind::INT32, 0, nullptr},
   {"MacAddressNotation::COLON_SEPARATED", ConstantKind::INT32, 1, nullptr},
   {"MacAddressNotation::BYTEPAIR_COLON_SEPARATED", ConstantKind::INT32, 2, nullptr},
   {"MacAddressNotation::HYPHEN_SEPARATED", ConstantKind::INT32, 3, nullptr},
   {"MacAddressNotation::DOT_SEPARATED", ConstantKind::INT32, 4, nullptr},
   {"MacAddressNotation::BYTEPAIR_DOT_SEPARATED", ConstantKind::INT32, 5, nullptr},
   {"MacAddressNotation::DECIMAL_DOT_SEPARATED", ConstantKind::INT32, 6, nullptr},
   {"OVSL::BuildTag", ConstantKind::TEXT, 0, ORVANE_BUILD_TAG_A},
   // Only little-endian processors are supported.
   {"OVSL::SystemIsBigEndian", ConstantKind::BOOLEAN, 0, nullptr},
   {"OVSL::Version", ConstantKind::TEXT, 0, ORVANE_VERSION_STRING_A},
   {"SeekOrigin::Begin", ConstantKind::INT32, 0, nullptr},
   {"SeekOrigin::Current", ConstantKind::INT32, 1, nullptr},
   {"SeekOrigin::End", ConstantKind::INT32, 2, nullptr},
};

static OVSL_Value *CreateConstantValue(const BuiltinConstant &constant, OVSL_ValueManager *manager)
{
   switch (constant.kind)
   {
   case ConstantKind::INT32:
      return manager->createValue(constant.number);
   case ConstantKind::BOOLEAN:
      return manager->createValue(constant.number != 0);
   case ConstantKind::TEXT:
      return manager->createValue(constant.text);
   }
   return nullptr;
}

static const size_t s_shortestName = []() {
   size_t shortest = SIZE_MAX;
   for (const BuiltinConstant &constant : s_constants)
      shortest = std::min(shortest, strlen(constant.name));
   return shortest;
}();

// Every variable push by name asks here first, and nearly every such name is
// a short local one. Built-in names are all qualified ("Scope::NAME").
static bool CannotBeBuiltin(const OVSL_Identifier &name)
{
   return name.length < s_shortestName || memchr(name.value, ':', name.length) == nullptr;
}

OVSL_Value *OVSL_Environment::getConstantValue(const OVSL_Identifier &name, OVSL_ValueManager *manager)
{
   if (CannotBeBuiltin(name))
      return nullptr;
   for (const BuiltinConstant &constant : s_constants)
   {
      // Most names differ in their first byte; no table name is measured.
      if (constant.name[0] == name.value[0] && strncmp(constant.name, name.value, name.length) == 0 && constant.name[name.length] == 0)
         return CreateConstantValue(constant, manager);
   }
   return nullptr;
}
