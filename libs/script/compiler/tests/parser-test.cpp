// A parse aborted half-way through a construct leaves each value it emitted owned exactly once.
#include "compiler.h"
#include "lexer.h"

#include <ovsl-environment.h>

#include <gtest/gtest.h>

int ovsl_yyparse(OVSL_Lexer *lexer, OVSL_Compiler *compiler, OVSL_ProgramBuilder *builder);

// A parse that stops half-way through a construct must leave every value
// it already emitted owned exactly once: by the instruction that uses it.
TEST(ParserTest, AbortedParseKeepsEmittedValuesOwnedOnce)
{
   const char *sources[] = {
      "switch (x) { case \"abc\": y = ; }",
      "switch (x) { case 1: case 2...3: f(\"a\", ; }",
      "s = F\"a{x}b{y\"c\"}\";",
      "for (i = 0; i < \"n\"; i++) { z = ; }",
      "with a = { \"k\" } \"v\" ..",
   };
   for (const char *source : sources)
   {
      OVSL_Environment env;
      OVSL_Compiler compiler(nullptr);
      OVSL_Lexer lexer(source, &compiler);
      OVSL_ProgramBuilder builder(&env);
      compiler.setLexer(&lexer);
      compiler.setBuilder(&builder);
      EXPECT_NE(ovsl_yyparse(&lexer, &compiler, &builder), 0) << source;

      int64_t constants = 0;
      for (const OVSL_Instruction &instruction : builder.getCode())
      {
         if (OVSLGetOperandKind(instruction.m_opCode) != OPERAND_CONSTANT)
            continue;
         constants++;
         EXPECT_EQ(instruction.m_operand.m_constant->getRefCount(), 1u) << source;
      }
      EXPECT_GT(constants, 0) << source;
      EXPECT_EQ(builder.getLiveValueCount(), constants) << source;
   }
}
