// The instruction set of the script stack machine: the instruction record,
// the operand kinds and every opcode with its listing mnemonic, operand kind,
// use of the stack-items field and meaning.
//
// OVSL_OPCODES is the one table of opcodes. Every per-opcode table in the
// library is generated from it, so adding an opcode is one new row, appended
// at the end: opcode numbers are stored in compiled files and never move.
// Tables that still must follow opcode order by hand carry the tag ORDER OP.
//
// An instruction does not own its operand: constants and identifiers belong
// to the pools of the value manager that holds the code (builder, program or
// VM), which releases them.
//
// Thread-safety: the tables are constant; the lookup functions may be called
// from any thread.
#pragma once

#include <ovtypes.h>

class OVSL_Value;
struct OVSL_Identifier;
class OVSL_Variable;
struct OVSL_ExtFunction;

// What the 8-byte operand holds. The numbers are part of the compiled-file
// format's contract with the operand encoding and must not change.
enum OVSL_OperandKind : uint8_t
{
   OPERAND_NONE = 0,
   OPERAND_ADDRESS = 1,         // index into the instruction list
   OPERAND_IDENTIFIER = 2,      // OVSL_Identifier* from the owner's pool
   OPERAND_CONSTANT = 3,        // OVSL_Value* from the owner's pool
   OPERAND_VARIABLE = 4,        // OVSL_Variable*, only in a VM's rewritten copy
   OPERAND_NATIVE_FUNCTION = 5, // OVSL_ExtFunction*, only in a VM's rewritten copy
   OPERAND_INT32 = 6,
   OPERAND_UINT32 = 7,
   OPERAND_INT64 = 8,
   OPERAND_UINT64 = 9
};

// What the stack-items field means for an opcode (0 when it is unused).
enum class OVSL_StackItems : uint8_t
{
   UNUSED,
   ARGUMENT_COUNT, // arguments written in the call; spread arguments adjust it at run time
   VALUE_COUNT,    // values popped or joined
   POP_FLAG,       // 1: pop the stored value; 0: leave it (or the result) on the stack
   KEY_FLAG,       // 0: pop the storage key; otherwise keep it
   TYPE_CODE,      // value type to convert to
   INIT_FLAG,      // above 0: the declaration pops its initial value
   ENTRY_COUNT,    // number of selector entries on the stack
   CODE_OFFSET     // added to the instruction's own address
};

// Second-operand markers (the field otherwise holds an expression block's address).
constexpr int32_t OVSL_NO_SECOND_OPERAND = -1;
constexpr int32_t OVSL_OPTIONAL_CALL = -2;

// clang-format off
// ORDER OP
// OP(code, name, mnemonic, operand kind, stack items) followed by the opcode's
// effect. "pops" and "pushes" refer to the data stack; a binary operator pops
// the right operand, then the left one, and pushes the result. A "private"
// value is one made unshared first.
#define OVSL_OPCODES(OP)                                                                                                                \
   OP(0, OPCODE_NOP, "NOP", NONE, UNUSED)                          /* nothing */                                                       \
   OP(1, OPCODE_RET, "RET", NONE, UNUSED)                          /* return from a function; at depth 0 end with the top value */    \
   OP(2, OPCODE_JMP, "JMP", ADDRESS, UNUSED)                       /* continue at the address */                                       \
   OP(3, OPCODE_CALL, "CALL", ADDRESS, ARGUMENT_COUNT)             /* call the script function at the address */                       \
   OP(4, OPCODE_CALL_BY_NAME, "CALL", IDENTIFIER, ARGUMENT_COUNT)  /* resolve the name and call; second operand -2: optional */        \
   OP(5, OPCODE_PUSH_CONSTANT, "PUSH", CONSTANT, UNUSED)           /* push the constant itself */                                      \
   OP(6, OPCODE_PUSH_VARIABLE, "PUSH", IDENTIFIER, UNUSED)         /* push the environment constant or the variable */                 \
   OP(7, OPCODE_EXIT, "EXIT", NONE, UNUSED)                        /* end the program with the top value (kept) */                     \
   OP(8, OPCODE_POP, "POP", NONE, VALUE_COUNT)                     /* pop and release up to that many values */                        \
   OP(9, OPCODE_SET, "SET", IDENTIFIER, POP_FLAG)                  /* assign the top value to the variable */                          \
   OP(10, OPCODE_ADD, "ADD", NONE, UNUSED)                         /* binary + */                                                      \
   OP(11, OPCODE_SUB, "SUB", NONE, UNUSED)                         /* binary - */                                                      \
   OP(12, OPCODE_MUL, "MUL", NONE, UNUSED)                         /* binary * */                                                      \
   OP(13, OPCODE_DIV, "DIV", NONE, UNUSED)                         /* binary /, always real */                                         \
   OP(14, OPCODE_REM, "REM", NONE, UNUSED)                         /* binary % */                                                      \
   OP(15, OPCODE_EQ, "EQ", NONE, UNUSED)                           /* binary == */                                                     \
   OP(16, OPCODE_NE, "NE", NONE, UNUSED)                           /* binary != */                                                     \
   OP(17, OPCODE_LT, "LT", NONE, UNUSED)                           /* binary < */                                                      \
   OP(18, OPCODE_LE, "LE", NONE, UNUSED)                           /* binary <= */                                                     \
   OP(19, OPCODE_GT, "GT", NONE, UNUSED)                           /* binary > */                                                      \
   OP(20, OPCODE_GE, "GE", NONE, UNUSED)                           /* binary >= */                                                     \
   OP(21, OPCODE_BITAND, "BITAND", NONE, UNUSED)                   /* binary & */                                                      \
   OP(22, OPCODE_BITOR, "BITOR", NONE, UNUSED)                     /* binary | */                                                      \
   OP(23, OPCODE_BITXOR, "BITXOR", NONE, UNUSED)                   /* binary ^ */                                                      \
   OP(24, OPCODE_AND, "AND", NONE, UNUSED)                         /* binary and, both operands already evaluated */                   \
   OP(25, OPCODE_OR, "OR", NONE, UNUSED)                           /* binary or, both operands already evaluated */                    \
   OP(26, OPCODE_LSHIFT, "LSHIFT", NONE, UNUSED)                   /* binary << */                                                     \
   OP(27, OPCODE_RSHIFT, "RSHIFT", NONE, UNUSED)                   /* binary >> */                                                     \
   OP(28, OPCODE_NRET, "NRET", NONE, UNUSED)                       /* push null, then return */                                        \
   OP(29, OPCODE_JZ, "JZ", ADDRESS, UNUSED)                        /* pop; jump when false */                                          \
   OP(30, OPCODE_IDIV, "IDIV", NONE, UNUSED)                       /* binary integer division */                                       \
   OP(31, OPCODE_CONCAT, "CONCAT", NONE, UNUSED)                   /* binary .. */                                                     \
   OP(32, OPCODE_BIND, "BIND", IDENTIFIER, UNUSED)                 /* bind the next positional argument to the local */                \
   OP(33, OPCODE_INC, "INC", IDENTIFIER, UNUSED)                   /* push the variable, then increment it (x++) */                    \
   OP(34, OPCODE_DEC, "DEC", IDENTIFIER, UNUSED)                   /* push the variable, then decrement it (x--) */                    \
   OP(35, OPCODE_NEG, "NEG", NONE, UNUSED)                         /* negate the private top value */                                  \
   OP(36, OPCODE_NOT, "NOT", NONE, UNUSED)                         /* replace the top value by its negated truth */                    \
   OP(37, OPCODE_BITNOT, "BITNOT", NONE, UNUSED)                   /* complement the private top value */                              \
   OP(38, OPCODE_CAST, "CAST", NONE, TYPE_CODE)                    /* convert the top value to the type */                             \
   OP(39, OPCODE_AGET, "AGET", IDENTIFIER, UNUSED)                 /* pop a value, push its attribute */                               \
   OP(40, OPCODE_INCP, "INCP", IDENTIFIER, UNUSED)                 /* increment the variable, then push it (++x) */                    \
   OP(41, OPCODE_DECP, "DECP", IDENTIFIER, UNUSED)                 /* decrement the variable, then push it (--x) */                    \
   OP(42, OPCODE_JNZ, "JNZ", ADDRESS, UNUSED)                      /* pop; jump when true */                                           \
   OP(43, OPCODE_LIKE, "LIKE", NONE, UNUSED)                       /* binary wildcard match */                                         \
   OP(44, OPCODE_ILIKE, "ILIKE", NONE, UNUSED)                     /* binary wildcard match ignoring case */                           \
   OP(45, OPCODE_MATCH, "MATCH", NONE, UNUSED)                     /* binary regular-expression match */                               \
   OP(46, OPCODE_IMATCH, "IMATCH", NONE, UNUSED)                   /* binary regular-expression match ignoring case */                 \
   OP(47, OPCODE_CASE, "CASE", CONSTANT, UNUSED)                   /* push whether the top value (kept) equals the constant */         \
   OP(48, OPCODE_ARRAY, "ARRAY", IDENTIFIER, UNUSED)               /* declare a local array */                                         \
   OP(49, OPCODE_EGET, "EGET", NONE, UNUSED)                       /* pop key and container, push the element */                       \
   OP(50, OPCODE_ESET, "ESET", NONE, POP_FLAG)                     /* pop value, key and container; store the element */              \
   OP(51, OPCODE_ASET, "ASET", IDENTIFIER, UNUSED)                 /* pop value and object; set the attribute */                       \
   OP(52, OPCODE_NAME, "NAME", IDENTIFIER, UNUSED)                 /* name the top value (named argument) */                           \
   OP(53, OPCODE_FOREACH, "FOREACH", NONE, UNUSED)                 /* pop iterable and loop variable name, push an iterator */         \
   OP(54, OPCODE_NEXT, "NEXT", NONE, UNUSED)                       /* advance the iterator (kept), push whether an element came */     \
   OP(55, OPCODE_GLOBAL, "GLOBAL", IDENTIFIER, INIT_FLAG)          /* declare a global */                                              \
   OP(56, OPCODE_GARRAY, "GARRAY", IDENTIFIER, UNUSED)             /* declare a global array */                                        \
   OP(57, OPCODE_JZP, "JZP", ADDRESS, UNUSED)                      /* jump when the top value (kept) is false */                       \
   OP(58, OPCODE_JNZP, "JNZP", ADDRESS, UNUSED)                    /* jump when the top value (kept) is true */                        \
   OP(59, OPCODE_APPEND, "APPEND", NONE, UNUSED)                   /* pop a value, append it to the array below */                     \
   OP(60, OPCODE_AGETS, "AGETS", IDENTIFIER, UNUSED)               /* null-safe AGET */                                                \
   OP(61, OPCODE_CALL_METHOD, "CALL", IDENTIFIER, ARGUMENT_COUNT)  /* call the method of the value below the arguments */              \
   OP(62, OPCODE_CASE_CONSTREF, "CASE", IDENTIFIER, UNUSED)        /* CASE against a named constant */                                 \
   OP(63, OPCODE_EINC, "EINC", NONE, UNUSED)                       /* pop key and container, push the element, then increment it */    \
   OP(64, OPCODE_EDEC, "EDEC", NONE, UNUSED)                       /* pop key and container, push the element, then decrement it */    \
   OP(65, OPCODE_EINCP, "EINCP", NONE, UNUSED)                     /* pop key and container, increment the element, push it */         \
   OP(66, OPCODE_EDECP, "EDECP", NONE, UNUSED)                     /* pop key and container, decrement the element, push it */         \
   OP(67, OPCODE_ABORT, "ABORT", NONE, UNUSED)                     /* pop a value and stop with it as error */                         \
   OP(68, OPCODE_CATCH, "CATCH", ADDRESS, UNUSED)                  /* push a try frame catching at the address */                      \
   OP(69, OPCODE_PUSH_CONSTREF, "PUSH", IDENTIFIER, UNUSED)        /* push a named constant */                                         \
   OP(70, OPCODE_SETHM, "SETHM", NONE, UNUSED)                     /* pop value and key, store into the hash map below */              \
   OP(71, OPCODE_NEWARR, "NEWARR", NONE, UNUSED)                   /* push a new empty array */                                        \
   OP(72, OPCODE_NEWHM, "NEWHM", NONE, UNUSED)                     /* push a new empty hash map */                                     \
   OP(73, OPCODE_CPOP, "CPOP", NONE, UNUSED)                       /* drop the innermost try frame */                                  \
   OP(74, OPCODE_SREAD, "SREAD", NONE, KEY_FLAG)                   /* push the storage value of the key */                             \
   OP(75, OPCODE_SWRITE, "SWRITE", NONE, UNUSED)                   /* pop value and key, write storage, push the value */              \
   OP(76, OPCODE_SELECT, "SELECT", IDENTIFIER, ENTRY_COUNT)        /* call the environment's selector and branch */                    \
   OP(77, OPCODE_PUSHCP, "PUSHCP", NONE, CODE_OFFSET)              /* push the own address plus the offset */                          \
   OP(78, OPCODE_SINC, "SINC", NONE, UNUSED)                       /* pop key; push the storage value, then increment it */            \
   OP(79, OPCODE_SINCP, "SINCP", NONE, UNUSED)                     /* pop key; increment the storage value, push it */                 \
   OP(80, OPCODE_SDEC, "SDEC", NONE, UNUSED)                       /* pop key; push the storage value, then decrement it */            \
   OP(81, OPCODE_SDECP, "SDECP", NONE, UNUSED)                     /* pop key; decrement the storage value, push it */                 \
   OP(82, OPCODE_EPEEK, "EPEEK", NONE, UNUSED)                     /* push the element of key and container (both kept) */             \
   OP(83, OPCODE_PUSH_VARREF, "PUSH", VARIABLE, UNUSED)            /* push the referenced variable */                                  \
   OP(84, OPCODE_SET_VARREF, "SET", VARIABLE, POP_FLAG)            /* assign the top value to the referenced variable */               \
   OP(85, OPCODE_CALL_EXTERNAL, "CALL", NATIVE_FUNCTION, ARGUMENT_COUNT) /* call the native function */                                \
   OP(86, OPCODE_INC_VARREF, "INC", VARIABLE, UNUSED)              /* INC through the reference */                                     \
   OP(87, OPCODE_DEC_VARREF, "DEC", VARIABLE, UNUSED)              /* DEC through the reference */                                     \
   OP(88, OPCODE_INCP_VARREF, "INCP", VARIABLE, UNUSED)            /* INCP through the reference */                                    \
   OP(89, OPCODE_DECP_VARREF, "DECP", VARIABLE, UNUSED)            /* DECP through the reference */                                    \
   OP(90, OPCODE_IN, "IN", NONE, UNUSED)                           /* binary membership */                                             \
   OP(91, OPCODE_PUSH_EXPRVAR, "PUSH", IDENTIFIER, UNUSED)         /* push a with-variable; second operand: its block address */      \
   OP(92, OPCODE_SET_EXPRVAR, "SET", IDENTIFIER, POP_FLAG)         /* store the top value as the with-variable */                      \
   OP(93, OPCODE_UPDATE, "UPDATE", IDENTIFIER, UNUSED)             /* compute a missing with-variable for the caller */                \
   OP(94, OPCODE_CLREXPR, "CLREXPR", NONE, UNUSED)                 /* end of a with block */                                           \
   OP(95, OPCODE_RANGE, "RANGE", NONE, UNUSED)                     /* pop end, start and container, push the slice */                  \
   OP(96, OPCODE_CASELT, "CASELT", CONSTANT, UNUSED)               /* push whether the top value (kept) is below the constant */       \
   OP(97, OPCODE_CASELT_CONSTREF, "CASELT", IDENTIFIER, UNUSED)    /* CASELT against a named constant */                               \
   OP(98, OPCODE_CASEGT, "CASEGT", CONSTANT, UNUSED)               /* push whether the top value (kept) is above the constant */       \
   OP(99, OPCODE_CASEGT_CONSTREF, "CASEGT", IDENTIFIER, UNUSED)    /* CASEGT against a named constant */                               \
   OP(100, OPCODE_PUSH_PROPERTY, "PUSH", IDENTIFIER, UNUSED)       /* push a VM property */                                            \
   OP(101, OPCODE_PUSH_INT32, "PUSH", INT32, UNUSED)               /* push the literal */                                              \
   OP(102, OPCODE_PUSH_UINT32, "PUSH", UINT32, UNUSED)             /* push the literal */                                              \
   OP(103, OPCODE_PUSH_INT64, "PUSH", INT64, UNUSED)               /* push the literal */                                              \
   OP(104, OPCODE_PUSH_UINT64, "PUSH", UINT64, UNUSED)             /* push the literal */                                              \
   OP(105, OPCODE_PUSH_TRUE, "PUSH", NONE, UNUSED)                 /* push true */                                                     \
   OP(106, OPCODE_PUSH_FALSE, "PUSH", NONE, UNUSED)                /* push false */                                                    \
   OP(107, OPCODE_PUSH_NULL, "PUSH", NONE, UNUSED)                 /* push null */                                                     \
   OP(108, OPCODE_SPREAD, "SPREAD", NONE, UNUSED)                  /* pop an array, push its elements as arguments */                  \
   OP(109, OPCODE_ARGV, "ARGV", NONE, UNUSED)                      /* open an argument counter */                                      \
   OP(110, OPCODE_APPEND_ALL, "APPEND", NONE, UNUSED)              /* pop an array, append its elements to the array below */          \
   OP(111, OPCODE_FSTR, "FSTR", NONE, VALUE_COUNT)                 /* pop that many values, push their joined string forms */          \
   OP(112, OPCODE_CALL_INDIRECT, "CALL", NONE, ARGUMENT_COUNT)     /* call the function named by the value below the arguments */      \
   OP(113, OPCODE_CALLS, "CALLS", IDENTIFIER, ARGUMENT_COUNT)      /* null-safe CALL_METHOD */                                         \
   OP(114, OPCODE_HASBITS, "HASBITS", NONE, UNUSED)                /* binary has */                                                    \
   OP(115, OPCODE_LOCAL, "LOCAL", IDENTIFIER, INIT_FLAG)           /* declare a local */                                               \
   OP(116, OPCODE_CONCAT_ASSIGN, "CONCAT", IDENTIFIER, POP_FLAG)   /* pop a value, append its text to the variable (x ..= v) */        \
   OP(117, OPCODE_CONCAT_ASSIGN_VARREF, "CONCAT", VARIABLE, POP_FLAG) /* CONCAT_ASSIGN through the reference */
// clang-format on

enum OVSL_Opcode : int16_t
{
#define OVSL_OPCODE_ENUM(code, name, mnemonic, kind, stackItems) name = code,
   OVSL_OPCODES(OVSL_OPCODE_ENUM)
#undef OVSL_OPCODE_ENUM
};

// Opcodes at or above this number do nothing when executed; a compiled file
// holding one is refused.
constexpr int OVSL_OPCODE_COUNT = OPCODE_CONCAT_ASSIGN_VARREF + 1;

// One instruction of the stack machine. Plain data: copied freely by the
// builder, the program, the optimiser and the VM.
struct OVSL_Instruction
{
   int16_t m_opCode;
   int16_t m_stackItems;
   int32_t m_secondOperand; // OVSL_NO_SECOND_OPERAND, OVSL_OPTIONAL_CALL or an expression block's address
   union
   {
      uint32_t m_addr;
      OVSL_Identifier *m_identifier;
      OVSL_Value *m_constant;
      OVSL_Variable *m_variable;
      OVSL_ExtFunction *m_function;
      int32_t m_valueInt32;
      uint32_t m_valueUInt32;
      int64_t m_valueInt64;
      uint64_t m_valueUInt64;
   } m_operand;
   int32_t m_sourceLine;
   // No part of the compiled form, and valid only once the VM running the
   // code linked it: the frame key it gave the instruction, without the
   // loop mark (see OVSL_VM), where the fused steps find it beside the
   // instruction.
   uint32_t m_frameKey;
};

// Operand kind of an opcode; OPERAND_NONE for numbers outside the set.
OVSL_OperandKind OVSLGetOperandKind(int opcode);

// Listing mnemonic of an opcode; "???" for numbers outside the set.
const char *OVSLGetOpcodeMnemonic(int opcode);

// Meaning of the stack-items field of an opcode.
OVSL_StackItems OVSLGetStackItemsUse(int opcode);
