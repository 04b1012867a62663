/*
 * Grammar of the script language. Code is emitted while parsing, in one pass:
 * the actions call the program builder directly, with forward jumps emitted
 * unresolved and back-patched when their target is reached.
 *
 * Lists are left-recursive: the parser's stack, which is bounded, then holds
 * one entry per list instead of one per element, so that a body, an
 * initializer or an argument list may be as long as memory allows.
 */

%require "3.8"
%define api.pure full
%define api.prefix {ovsl_yy}
%define parse.error verbose
%expect 1

%parse-param {OVSL_Lexer *lexer} {OVSL_Compiler *compiler} {OVSL_ProgramBuilder *builder}
%lex-param {OVSL_Lexer *lexer}

%code requires {
#include <ovsl-instruction.h>
class OVSL_Lexer;
class OVSL_Compiler;
class OVSL_ProgramBuilder;
class OVSL_Value;

// Keyword of a return, exit or abort statement and where it stood.
struct OVSL_StatementKeyword
{
   int32_t line;
   int16_t opcode;
};
}

%code {
#include "lexer.h"
#include "compiler.h"

#include <cstdlib>

static int ovsl_yylex(OVSL_YYSTYPE *value, OVSL_Lexer *lexer)
{
   return lexer->nextToken(value);
}

static void ovsl_yyerror(OVSL_Lexer *, OVSL_Compiler *compiler, OVSL_ProgramBuilder *, const char *message)
{
   compiler->error(message);
}

#define LINE (lexer->getCurrentLine())
#define EMIT(...) builder->addInstruction(LINE, __VA_ARGS__)
}

%union
{
   char identifier[128];
   char *string;
   int32_t int32;
   uint32_t uint32;
   int64_t int64;
   uint64_t uint64;
   double real;
   OVSL_Value *constant;
   int count;
   OVSL_StatementKeyword keyword;
   int valueType;
   int16_t opcode;
   uint32_t addr;
}

%destructor { free($$); } <string>
%destructor { builder->releaseValue($$); } <constant>

%token YYEOF 0 "$end"
%token T_ABORT T_AND T_ARRAY T_AS T_BREAK T_CASE T_CATCH T_CONST T_CONTINUE T_DEFAULT T_DO T_ELSE T_EXIT T_FALSE
%token T_FOR T_FOREACH T_FROM T_FUNCTION T_GLOBAL T_HAS T_IF T_ILIKE T_IMATCH T_IMPORT T_IN T_LIKE T_LOCAL T_MATCH
%token T_META T_NEW T_NOT T_NULL T_OPTIONAL T_OR T_RETURN T_SELECT T_SWITCH T_TRUE T_TRY T_WHEN T_WHILE T_WITH
%token T_TYPE_BOOLEAN T_TYPE_INT32 T_TYPE_INT64 T_TYPE_UINT32 T_TYPE_UINT64 T_TYPE_REAL T_TYPE_STRING
%token T_ASSIGN_ADD T_ASSIGN_SUB T_ASSIGN_MUL T_ASSIGN_DIV T_ASSIGN_IDIV T_ASSIGN_REM T_ASSIGN_CONCAT
%token T_ASSIGN_AND T_ASSIGN_OR T_ASSIGN_XOR
%token T_CONCAT T_DEC T_EQ T_GE T_IDIV T_INC T_LE T_LSHIFT T_NE T_RANGE T_REF T_RSHIFT T_SAFEREF
%token T_INIT_BRACE "{"
%token T_FSTRING_BEGIN
%token <identifier> T_COMPOUND_IDENTIFIER T_IDENTIFIER T_WILDCARD_IDENTIFIER
%token <string> T_STRING T_FSTRING T_FSTRING_END
%token <int32> T_INT32
%token <uint32> T_UINT32
%token <int64> T_INT64
%token <uint64> T_UINT64
%token <real> T_REAL

%right '=' T_ASSIGN_ADD T_ASSIGN_SUB T_ASSIGN_MUL T_ASSIGN_DIV T_ASSIGN_IDIV T_ASSIGN_REM T_ASSIGN_CONCAT T_ASSIGN_AND T_ASSIGN_OR T_ASSIGN_XOR
%right '?' ':'
%left T_CONCAT
%left T_HAS
%left T_OR
%left T_AND
%left '|'
%left '^'
%left '&'
%left T_IN T_IMATCH T_MATCH T_ILIKE T_LIKE T_EQ T_NE
%left '<' '>' T_GE T_LE
%left T_RSHIFT T_LSHIFT
%left '+' '-'
%left '*' '/' '%' T_IDIV
%right NEGATE T_NOT '~'
%nonassoc T_INC T_DEC
%left T_SAFEREF T_REF
%left '@'
%left '['

%type <identifier> FunctionName OptionalFunctionName AnyIdentifier ModuleName GlobalVariableDeclarationStart
%type <constant> Constant
%type <count> ParameterList ArrayElements
%type <keyword> SimpleStatementKeyword
%type <valueType> BuiltinType
%type <opcode> CompoundAssignment

%start Script

%%

Script:
   MetadataHeader ScriptBody
;

MetadataHeader:
   MetadataHeader MetadataStatement
|  %empty
;

ScriptBody:
   ModuleBody            { EMIT(OPCODE_NRET); }
|  ExpressionStatement   { EMIT(OPCODE_RET); }
|  %empty                { EMIT(OPCODE_NRET); }
;

ModuleBody:
   ModuleComponent
|  ModuleBody ModuleBodyComponent
;

ModuleBodyComponent:
   ModuleComponent
|  MetadataStatement
;

ModuleComponent:
   ConstStatement
|  Function
|  StatementOrBlock
|  ImportStatement
;

ConstStatement:
   T_CONST ConstList ';'
;

ConstList:
   ConstList ',' ConstDefinition
|  ConstDefinition
;

ConstDefinition:
   T_IDENTIFIER '=' Constant
      {
         if (!builder->addConstant($1, $3))
         {
            compiler->error("Constant already defined");
            YYABORT;
         }
      }
;

ImportStatement:
   T_IMPORT ModuleName ';'
      {
         builder->addRequiredModule($2, LINE, false, true, false);
      }
|  T_IMPORT ImportSymbolList T_FROM ModuleName ';'
      {
         builder->addFunctionImports($4);
         builder->addRequiredModule($4, LINE, false, false, false);
      }
;

ImportSymbolList:
   ImportSymbolList ',' ImportSymbol
|  ImportSymbol
;

ImportSymbol:
   T_IDENTIFIER                      { builder->addImportSymbol($1, $1, LINE); }
|  T_IDENTIFIER T_AS T_IDENTIFIER    { builder->addImportSymbol($1, $3, LINE); }
;

ModuleName:
   AnyIdentifier           { strcpy($$, $1); }
|  T_WILDCARD_IDENTIFIER   { strcpy($$, $1); }
;

AnyIdentifier:
   T_IDENTIFIER            { strcpy($$, $1); }
|  T_COMPOUND_IDENTIFIER   { strcpy($$, $1); }
;

Function:
   T_FUNCTION FunctionName
      {
         builder->addUnresolvedJump(LINE, OPCODE_JMP);
         char errorText[256];
         if (!builder->addFunction($2, builder->getCodeSize(), errorText, sizeof(errorText)))
         {
            compiler->error(errorText);
            YYABORT;
         }
         compiler->m_identifierOpcode = OPCODE_BIND;
      }
   ParameterDeclaration Block
      {
         EMIT(OPCODE_NRET);
         builder->resolveLastJump(OPCODE_JMP);
      }
;

ParameterDeclaration:
   IdentifierList ')'
|  ')'
;

IdentifierList:
   IdentifierList ',' IdentifierListItem
|  IdentifierListItem
;

IdentifierListItem:
   T_IDENTIFIER   { EMIT(compiler->m_identifierOpcode, $1); }
;

Block:
   '{' StatementList '}'
;

StatementList:
   StatementSequence
|  %empty
;

StatementSequence:
   StatementOrBlock
|  StatementSequence StatementOrBlock
;

StatementOrBlock:
   Statement
|  Block
|  TryCatchBlock
;

TryCatchBlock:
   T_TRY
      {
         builder->addUnresolvedJump(LINE, OPCODE_CATCH);
      }
   Block
      {
         EMIT(OPCODE_CPOP);
         builder->addUnresolvedJump(LINE, OPCODE_JMP);
         builder->resolveLastJump(OPCODE_CATCH);
      }
   T_CATCH Block
      {
         builder->resolveLastJump(OPCODE_JMP);
      }
;

Statement:
   ExpressionStatement ';'   { EMIT(OPCODE_POP, static_cast<int16_t>(1)); }
|  BuiltinStatement
|  ';'                       { EMIT(OPCODE_NOP); }
;

ExpressionStatement:
   T_WITH
      {
         builder->beginWithStatement();
      }
   WithAssignmentList Expression
      {
         builder->addUnresolvedJump(LINE, OPCODE_JZP);
         for (const OVSL_IdentifierLocation &v : *builder->getWithVariables())
         {
            EMIT(OPCODE_UPDATE, v.name.value, static_cast<int16_t>(0), v.addr);
            EMIT(OPCODE_SET_EXPRVAR, v.name.value, static_cast<int16_t>(1));
         }
         builder->resolveLastJump(OPCODE_JZP);
         EMIT(OPCODE_CLREXPR);
         builder->endWithStatement();
      }
|  Expression
;

WithAssignmentList:
   WithAssignmentList ',' WithAssignment
|  WithAssignment
;

WithAssignment:
   T_IDENTIFIER
      {
         builder->setLastDeclaredName($1);
      }
   Metadata '='
      {
         builder->addUnresolvedJump(LINE, OPCODE_JMP);
         $<addr>$ = builder->getCodeSize();
      }
   WithCalculationBlock
      {
         builder->resolveLastJump(OPCODE_JMP);
         builder->addWithVariable($1, $<addr>5);
      }
;

MetadataStatement:
   T_META '(' MetadataValues ')'
;

Metadata:
   '(' MetadataValues ')'
|  %empty
;

MetadataValues:
   MetadataValues ',' MetadataValue
|  MetadataValue
;

MetadataValue:
   T_IDENTIFIER '=' Constant   { builder->addMetadata($1, $3); }
;

WithCalculationBlock:
   "{" StatementList '}'   { EMIT(OPCODE_NRET); }
|  "{" Expression '}'      { EMIT(OPCODE_RET); }
;

CompoundAssignment:
   T_ASSIGN_ADD      { $$ = OPCODE_ADD; }
|  T_ASSIGN_SUB      { $$ = OPCODE_SUB; }
|  T_ASSIGN_MUL      { $$ = OPCODE_MUL; }
|  T_ASSIGN_DIV      { $$ = OPCODE_DIV; }
|  T_ASSIGN_IDIV     { $$ = OPCODE_IDIV; }
|  T_ASSIGN_REM      { $$ = OPCODE_REM; }
|  T_ASSIGN_CONCAT   { $$ = OPCODE_CONCAT; }
|  T_ASSIGN_AND      { $$ = OPCODE_BITAND; }
|  T_ASSIGN_OR       { $$ = OPCODE_BITOR; }
|  T_ASSIGN_XOR      { $$ = OPCODE_BITXOR; }
;

Expression:
   '(' Expression ')'
|  T_IDENTIFIER '=' Expression
      {
         EMIT(OPCODE_SET, $1, static_cast<int16_t>(0));
      }
|  T_IDENTIFIER CompoundAssignment
      {
         if (($2 != OPCODE_CONCAT) || (builder->findWithVariable($1) != nullptr))
            compiler->emitVariablePush($1);
      }
   Expression %prec '='
      {
         if (($2 == OPCODE_CONCAT) && (builder->findWithVariable($1) == nullptr))
         {
            EMIT(OPCODE_CONCAT_ASSIGN, $1, static_cast<int16_t>(0));
         }
         else
         {
            EMIT($2);
            EMIT(OPCODE_SET, $1, static_cast<int16_t>(0));
         }
      }
|  StorageItem CompoundAssignment
      {
         EMIT(OPCODE_SREAD, static_cast<int16_t>(1));
      }
   Expression %prec '='
      {
         EMIT($2);
         EMIT(OPCODE_SWRITE);
      }
|  StorageItem '=' Expression   { EMIT(OPCODE_SWRITE); }
|  StorageItem                  { EMIT(OPCODE_SREAD, static_cast<int16_t>(0)); }
|  Expression '[' Expression ']' '=' Expression   { EMIT(OPCODE_ESET, static_cast<int16_t>(0)); }
|  Expression '[' Expression ']' CompoundAssignment
      {
         EMIT(OPCODE_EPEEK);
      }
   Expression %prec '='
      {
         EMIT($5);
         EMIT(OPCODE_ESET, static_cast<int16_t>(0));
      }
|  Expression '[' Expression ']'   { EMIT(OPCODE_EGET); }
|  Expression '[' ExpressionOrNone ':' ExpressionOrNone ']'   { EMIT(OPCODE_RANGE); }
|  Expression T_REF T_IDENTIFIER '=' Expression   { EMIT(OPCODE_ASET, $3); }
|  Expression T_REF T_IDENTIFIER       { EMIT(OPCODE_AGET, $3); }
|  Expression T_SAFEREF T_IDENTIFIER   { EMIT(OPCODE_AGETS, $3); }
|  Expression T_REF FunctionName ')'   { EMIT(OPCODE_CALL_METHOD, $3, static_cast<int16_t>(0)); }
|  Expression T_REF FunctionName
      {
         EMIT(OPCODE_ARGV);
      }
   ParameterList ')'
      {
         EMIT(OPCODE_CALL_METHOD, $3, static_cast<int16_t>($5));
      }
|  Expression T_SAFEREF FunctionName ')'   { EMIT(OPCODE_CALLS, $3, static_cast<int16_t>(0)); }
|  Expression T_SAFEREF FunctionName
      {
         EMIT(OPCODE_ARGV);
      }
   ParameterList ')'
      {
         EMIT(OPCODE_CALLS, $3, static_cast<int16_t>($5));
      }
|  T_IDENTIFIER '@' Expression
      {
         EMIT(OPCODE_AGETS, $1);
         compiler->warning(L"Operation \"@\" is deprecated (safe dereference operation \"?.\" should be used instead)");
      }
|  '-' Expression %prec NEGATE   { EMIT(OPCODE_NEG); }
|  T_NOT Expression              { EMIT(OPCODE_NOT); }
|  '~' Expression                { EMIT(OPCODE_BITNOT); }
|  T_INC T_IDENTIFIER            { EMIT(OPCODE_INCP, $2); }
|  T_DEC T_IDENTIFIER            { EMIT(OPCODE_DECP, $2); }
|  T_IDENTIFIER T_INC            { EMIT(OPCODE_INC, $1); }
|  T_IDENTIFIER T_DEC            { EMIT(OPCODE_DEC, $1); }
|  T_INC StorageItem             { EMIT(OPCODE_SINCP); }
|  T_DEC StorageItem             { EMIT(OPCODE_SDECP); }
|  StorageItem T_INC             { EMIT(OPCODE_SINC); }
|  StorageItem T_DEC             { EMIT(OPCODE_SDEC); }
|  T_INC '(' Expression '[' Expression ']' ')'   { EMIT(OPCODE_EINCP); }
|  T_DEC '(' Expression '[' Expression ']' ')'   { EMIT(OPCODE_EDECP); }
|  Expression '[' Expression ']' T_INC           { EMIT(OPCODE_EINC); }
|  Expression '[' Expression ']' T_DEC           { EMIT(OPCODE_EDEC); }
|  Expression '+' Expression       { EMIT(OPCODE_ADD); }
|  Expression '-' Expression       { EMIT(OPCODE_SUB); }
|  Expression '*' Expression       { EMIT(OPCODE_MUL); }
|  Expression '/' Expression       { EMIT(OPCODE_DIV); }
|  Expression T_IDIV Expression    { EMIT(OPCODE_IDIV); }
|  Expression '%' Expression       { EMIT(OPCODE_REM); }
|  Expression T_LIKE Expression    { EMIT(OPCODE_LIKE); }
|  Expression T_ILIKE Expression   { EMIT(OPCODE_ILIKE); }
|  Expression T_MATCH Expression   { EMIT(OPCODE_MATCH); }
|  Expression T_IMATCH Expression  { EMIT(OPCODE_IMATCH); }
|  Expression T_IN Expression      { EMIT(OPCODE_IN); }
|  Expression T_EQ Expression      { EMIT(OPCODE_EQ); }
|  Expression T_NE Expression      { EMIT(OPCODE_NE); }
|  Expression '<' Expression       { EMIT(OPCODE_LT); }
|  Expression T_LE Expression      { EMIT(OPCODE_LE); }
|  Expression '>' Expression       { EMIT(OPCODE_GT); }
|  Expression T_GE Expression      { EMIT(OPCODE_GE); }
|  Expression '&' Expression       { EMIT(OPCODE_BITAND); }
|  Expression '|' Expression       { EMIT(OPCODE_BITOR); }
|  Expression '^' Expression       { EMIT(OPCODE_BITXOR); }
|  Expression T_LSHIFT Expression  { EMIT(OPCODE_LSHIFT); }
|  Expression T_RSHIFT Expression  { EMIT(OPCODE_RSHIFT); }
|  Expression T_CONCAT Expression  { EMIT(OPCODE_CONCAT); }
|  Expression T_HAS Expression     { EMIT(OPCODE_HASBITS); }
|  Expression T_AND
      {
         builder->addUnresolvedJump(LINE, OPCODE_JZP);
      }
   Expression
      {
         EMIT(OPCODE_AND);
         builder->resolveLastJump(OPCODE_JZP);
      }
|  Expression T_OR
      {
         builder->addUnresolvedJump(LINE, OPCODE_JNZP);
      }
   Expression
      {
         EMIT(OPCODE_OR);
         builder->resolveLastJump(OPCODE_JNZP);
      }
|  Expression '?'
      {
         builder->addUnresolvedJump(LINE, OPCODE_JZ);
      }
   Expression ':'
      {
         builder->addUnresolvedJump(LINE, OPCODE_JMP);
         builder->resolveLastJump(OPCODE_JZ);
      }
   Expression
      {
         builder->resolveLastJump(OPCODE_JMP);
      }
|  Operand
;

ExpressionOrNone:
   Expression
|  %empty   { EMIT(OPCODE_PUSH_CONSTANT, builder->newValue()); }
;

Operand:
   FunctionCall
|  TypeCast
|  ArrayInitializer
|  HashMapInitializer
|  New
|  T_IDENTIFIER            { compiler->emitVariablePush($1); }
|  T_COMPOUND_IDENTIFIER   { compiler->emitCompoundIdentifier($1); }
|  FString
|  Constant                { EMIT(OPCODE_PUSH_CONSTANT, $1); }
;

TypeCast:
   BuiltinType '(' Expression ')'   { EMIT(OPCODE_CAST, static_cast<int16_t>($1)); }
;

ArrayInitializer:
   ArrayStart ArrayElements ']'
|  ArrayStart ']'
|  ArrayPercentStart ArrayElements ')'
|  ArrayPercentStart ')'
;

ArrayStart:
   '['   { EMIT(OPCODE_NEWARR); }
;

ArrayPercentStart:
   '%' '('
      {
         EMIT(OPCODE_NEWARR);
         compiler->warning(L"Array initialization with \"%%()\" is deprecated, use \"[]\" instead");
      }
;

ArrayElements:
   ArrayElements ',' ArrayElement   { $$ = $1 + 1; }
|  ArrayElement                     { $$ = 1; }
;

ArrayElement:
   Expression             { EMIT(OPCODE_APPEND); }
|  T_RANGE Expression     { EMIT(OPCODE_APPEND_ALL); }
;

HashMapInitializer:
   HashMapStart HashMapElements '}'
|  HashMapStart '}'
|  HashMapPercentStart HashMapElements '}'
|  HashMapPercentStart '}'
;

HashMapStart:
   "{"   { EMIT(OPCODE_NEWHM); }
;

HashMapPercentStart:
   '%' '{'
      {
         EMIT(OPCODE_NEWHM);
         compiler->warning(L"Hash map initialization with \"%%{}\" is deprecated, use \"{}\" instead");
      }
;

HashMapElements:
   HashMapElements ',' HashMapElement
|  HashMapElement
;

HashMapElement:
   Expression ':' Expression   { EMIT(OPCODE_SETHM); }
;

BuiltinType:
   T_TYPE_BOOLEAN   { $$ = OVSL_VALUE_BOOLEAN; }
|  T_TYPE_INT32     { $$ = OVSL_VALUE_INT32; }
|  T_TYPE_INT64     { $$ = OVSL_VALUE_INT64; }
|  T_TYPE_UINT32    { $$ = OVSL_VALUE_UINT32; }
|  T_TYPE_UINT64    { $$ = OVSL_VALUE_UINT64; }
|  T_TYPE_REAL      { $$ = OVSL_VALUE_REAL; }
|  T_TYPE_STRING    { $$ = OVSL_VALUE_STRING; }
;

BuiltinStatement:
   SimpleStatement ';'
|  IfStatement
|  DoStatement
|  WhileStatement
|  ForStatement
|  ForEachStatement
|  SwitchStatement
|  SelectStatement
|  ArrayStatement
|  GlobalStatement
|  LocalStatement
|  T_BREAK ';'      { if (!compiler->emitBreak()) YYABORT; }
|  T_CONTINUE ';'   { if (!compiler->emitContinue()) YYABORT; }
;

SimpleStatement:
   SimpleStatementKeyword Expression
      {
         builder->addInstruction($1.line, $1.opcode);
      }
|  SimpleStatementKeyword
      {
         builder->addInstruction($1.line, OPCODE_PUSH_CONSTANT, builder->newValue());
         builder->addInstruction($1.line, $1.opcode);
      }
;

SimpleStatementKeyword:
   T_ABORT    { $$ = {LINE, OPCODE_ABORT}; }
|  T_EXIT     { $$ = {LINE, OPCODE_EXIT}; }
|  T_RETURN
      {
         if (compiler->getStackedValues() > 0)
            EMIT(OPCODE_POP, static_cast<int16_t>(compiler->getStackedValues()));
         $$ = {LINE, OPCODE_RET};
      }
;

IfStatement:
   T_IF '(' Expression ')'
      {
         builder->addUnresolvedJump(LINE, OPCODE_JZ);
      }
   IfBody
;

IfBody:
   StatementOrBlock                  { builder->resolveLastJump(OPCODE_JZ); }
|  StatementOrBlock ElseStatement
;

ElseStatement:
   T_ELSE
      {
         builder->addUnresolvedJump(LINE, OPCODE_JMP);
         builder->resolveLastJump(OPCODE_JZ);
      }
   StatementOrBlock
      {
         builder->resolveLastJump(OPCODE_JMP);
      }
;

ForStatement:
   T_FOR '(' Expression ';'
      {
         EMIT(OPCODE_POP, static_cast<int16_t>(1));
         $<addr>$ = builder->getCodeSize();
      }
   Expression ';'
      {
         builder->addUnresolvedJump(LINE, OPCODE_JZ);
         builder->addUnresolvedJump(LINE, OPCODE_JMP);
         $<addr>$ = builder->getCodeSize();
         compiler->pushContinueTarget($<addr>$);
         compiler->openBreakLevel();
      }
   Expression ')'
      {
         EMIT(OPCODE_POP, static_cast<int16_t>(1));
         builder->addJump(LINE, OPCODE_JMP, $<addr>5);
         builder->resolveLastJump(OPCODE_JMP);
      }
   StatementOrBlock
      {
         builder->addJump(LINE, OPCODE_JMP, $<addr>8);
         builder->resolveLastJump(OPCODE_JZ);
         compiler->closeBreakLevel();
         compiler->popContinueTarget();
      }
;

ForEachStatement:
   ForEach ForEachBody
;

ForEach:
   T_FOREACH '(' T_IDENTIFIER ':'   { EMIT(OPCODE_PUSH_CONSTANT, builder->newValue($3)); }
|  T_FOR '(' T_IDENTIFIER ':'       { EMIT(OPCODE_PUSH_CONSTANT, builder->newValue($3)); }
;

ForEachBody:
   Expression ')'
      {
         EMIT(OPCODE_FOREACH);
         $<addr>$ = EMIT(OPCODE_NEXT);
         builder->addUnresolvedJump(LINE, OPCODE_JZ);
         compiler->enterStackedValueConstruct();
         compiler->pushContinueTarget($<addr>$);
         compiler->openBreakLevel();
      }
   StatementOrBlock
      {
         builder->addJump(LINE, OPCODE_JMP, $<addr>3);
         builder->resolveLastJump(OPCODE_JZ);
         compiler->closeBreakLevel();
         EMIT(OPCODE_POP, static_cast<int16_t>(1));
         compiler->leaveStackedValueConstruct();
         compiler->popContinueTarget();
      }
;

WhileStatement:
   T_WHILE
      {
         compiler->pushContinueTarget(builder->getCodeSize());
         compiler->openBreakLevel();
         $<addr>$ = builder->getCodeSize();
      }
   '(' Expression ')'
      {
         builder->addUnresolvedJump(LINE, OPCODE_JZ);
      }
   StatementOrBlock
      {
         builder->addJump(LINE, OPCODE_JMP, $<addr>2);
         builder->resolveLastJump(OPCODE_JZ);
         compiler->closeBreakLevel();
         compiler->popContinueTarget();
      }
;

DoStatement:
   T_DO
      {
         compiler->pushContinueTarget(OVSL_UNRESOLVED);
         compiler->openBreakLevel();
         $<addr>$ = builder->getCodeSize();
      }
   StatementOrBlock T_WHILE
      {
         compiler->resolveContinueTarget(builder->getCodeSize());
      }
   '(' Expression ')' ';'
      {
         builder->addJump(LINE, OPCODE_JNZ, $<addr>2);
         compiler->closeBreakLevel();
         compiler->popContinueTarget();
      }
;

SwitchStatement:
   T_SWITCH '(' Expression ')'
      {
         compiler->openBreakLevel();
         compiler->enterStackedValueConstruct();
         compiler->beginSwitch();
      }
   '{' CaseList Default '}'
      {
         compiler->closeBreakLevel();
         EMIT(OPCODE_POP, static_cast<int16_t>(1));
         compiler->leaveStackedValueConstruct();
         compiler->endSwitch();
      }
;

CaseList:
   CaseList Case
|  CaseList RangeCase
|  Case
|  RangeCase
;

CaseStart:
   T_CASE   { compiler->beginCase(); }
;

Case:
   CaseStart Constant ':'
      {
         compiler->emitCaseTest(OPCODE_CASE, OPCODE_CASE_CONSTREF, $2, nullptr);
         $2 = nullptr; // now the instruction's: an abort inside the case must not release it
         builder->addUnresolvedJump(LINE, OPCODE_JZ);
         EMIT(OPCODE_NOP);
         EMIT(OPCODE_NOP);
         compiler->markCase(false);
      }
   StatementList
|  CaseStart AnyIdentifier ':'
      {
         compiler->emitCaseTest(OPCODE_CASE, OPCODE_CASE_CONSTREF, nullptr, $2);
         builder->addUnresolvedJump(LINE, OPCODE_JZ);
         EMIT(OPCODE_NOP);
         EMIT(OPCODE_NOP);
         compiler->markCase(false);
      }
   StatementList
;

RangeCase:
   CaseStart CaseRangeLeft T_RANGE CaseRangeRight ':' StatementList
;

CaseRangeLeft:
   Constant
      {
         compiler->emitCaseTest(OPCODE_CASELT, OPCODE_CASELT_CONSTREF, $1, nullptr);
         builder->addUnresolvedJump(LINE, OPCODE_JNZ);
         compiler->markCase(true);
      }
|  AnyIdentifier
      {
         compiler->emitCaseTest(OPCODE_CASELT, OPCODE_CASELT_CONSTREF, nullptr, $1);
         builder->addUnresolvedJump(LINE, OPCODE_JNZ);
         compiler->markCase(true);
      }
;

CaseRangeRight:
   Constant
      {
         compiler->emitCaseTest(OPCODE_CASEGT, OPCODE_CASEGT_CONSTREF, $1, nullptr);
         builder->addUnresolvedJump(LINE, OPCODE_JNZ);
      }
|  AnyIdentifier
      {
         compiler->emitCaseTest(OPCODE_CASEGT, OPCODE_CASEGT_CONSTREF, nullptr, $1);
         builder->addUnresolvedJump(LINE, OPCODE_JNZ);
      }
;

Default:
   T_DEFAULT ':'   { compiler->beginDefault(); } StatementList
|  %empty          { compiler->beginDefault(); }
;

SelectStatement:
   T_SELECT T_IDENTIFIER SelectOptions '{'
      {
         compiler->openBreakLevel();
         compiler->beginSelect();
      }
   SelectList '}'
      {
         compiler->endSelect($2);
         compiler->closeBreakLevel();
      }
;

SelectOptions:
   '(' Expression ')'
|  %empty   { EMIT(OPCODE_PUSH_CONSTANT, builder->newValue()); }
;

SelectList:
   SelectList SelectEntry
|  SelectEntry
;

SelectEntry:
   T_WHEN Expression ':'
      {
         EMIT(OPCODE_PUSHCP, static_cast<int16_t>(2));
         builder->addUnresolvedJump(LINE, OPCODE_JMP);
      }
   StatementList
      {
         compiler->endSelectEntry();
      }
;

ArrayStatement:
   T_ARRAY            { compiler->m_identifierOpcode = OPCODE_ARRAY; } IdentifierList ';'
|  T_GLOBAL T_ARRAY   { compiler->m_identifierOpcode = OPCODE_GARRAY; } IdentifierList ';'
;

GlobalStatement:
   T_GLOBAL GlobalVariableList ';'
;

GlobalVariableList:
   GlobalVariableList ',' GlobalVariableDeclaration
|  GlobalVariableDeclaration
;

GlobalVariableDeclaration:
   GlobalVariableDeclarationStart                  { EMIT(OPCODE_GLOBAL, $1, static_cast<int16_t>(0)); }
|  GlobalVariableDeclarationStart '=' Expression   { EMIT(OPCODE_GLOBAL, $1, static_cast<int16_t>(1)); }
;

GlobalVariableDeclarationStart:
   T_IDENTIFIER   { builder->setLastDeclaredName($1); } Metadata   { strcpy($$, $1); }
;

LocalStatement:
   T_LOCAL LocalVariableList ';'
;

LocalVariableList:
   LocalVariableList ',' LocalVariableDeclaration
|  LocalVariableDeclaration
;

LocalVariableDeclaration:
   T_IDENTIFIER                  { EMIT(OPCODE_LOCAL, $1, static_cast<int16_t>(0)); }
|  T_IDENTIFIER '=' Expression   { EMIT(OPCODE_LOCAL, $1, static_cast<int16_t>(1)); }
;

New:
   T_NEW T_IDENTIFIER           { compiler->emitConstructorCall($2, 0); }
|  T_NEW T_IDENTIFIER '(' ')'   { compiler->emitConstructorCall($2, 0); }
|  T_NEW T_IDENTIFIER '('
      {
         EMIT(OPCODE_ARGV);
      }
   ParameterList ')'
      {
         compiler->emitConstructorCall($2, $5);
      }
;

FunctionCall:
   FunctionName ')'   { compiler->emitCall($1, 0, false); }
|  FunctionName
      {
         EMIT(OPCODE_ARGV);
      }
   ParameterList ')'
      {
         compiler->emitCall($1, $3, false);
      }
|  OptionalFunctionName ')'   { compiler->emitCall($1, 0, true); }
|  OptionalFunctionName
      {
         EMIT(OPCODE_ARGV);
      }
   ParameterList ')'
      {
         compiler->emitCall($1, $3, true);
      }
;

ParameterList:
   ParameterList ',' Parameter
      {
         // The call instruction holds the count in 16 bits.
         if ($1 == INT16_MAX)
         {
            compiler->error("Too many arguments in function call");
            YYABORT;
         }
         $$ = $1 + 1;
      }
|  Parameter                     { $$ = 1; }
;

Parameter:
   Expression
|  T_IDENTIFIER ':' Expression   { EMIT(OPCODE_NAME, $1); }
|  T_RANGE Expression            { EMIT(OPCODE_SPREAD); }
;

FunctionName:
   T_IDENTIFIER '('            { strcpy($$, $1); }
|  T_COMPOUND_IDENTIFIER '('   { strcpy($$, $1); }
;

OptionalFunctionName:
   T_OPTIONAL T_IDENTIFIER '('            { strcpy($$, $2); }
|  T_OPTIONAL T_COMPOUND_IDENTIFIER '('   { strcpy($$, $2); }
;

StorageItem:
   '#' T_IDENTIFIER            { EMIT(OPCODE_PUSH_CONSTANT, builder->newValue($2)); }
|  '#' '(' Expression ')'
;

FString:
   T_FSTRING_BEGIN   { builder->resetFormatStringElements(); } FStringParts T_FSTRING_END
      {
         if (($4 != nullptr) && (*$4 != 0))
         {
            EMIT(OPCODE_PUSH_CONSTANT, builder->newValue(static_cast<const char *>($4)));
            builder->countFormatStringElement();
         }
         free($4);
         $4 = nullptr;
         // The joining instruction holds the count in 16 bits.
         if (builder->getFormatStringElements() > INT16_MAX)
         {
            compiler->error("Too many expressions in format string");
            YYABORT;
         }
         compiler->finishFormatString();
      }
;

FStringParts:
   FStringParts T_FSTRING
      {
         if (($2 != nullptr) && (*$2 != 0))
         {
            EMIT(OPCODE_PUSH_CONSTANT, builder->newValue(static_cast<const char *>($2)));
            builder->countFormatStringElement();
         }
         // The token stays on the parser's stack until the rule ends; a
         // parse aborted inside the expression must not release it again.
         free($2);
         $2 = nullptr;
      }
   Expression
      {
         builder->countFormatStringElement();
      }
|  %empty
;

Constant:
   T_STRING
      {
         $$ = builder->newValue(static_cast<const char *>(($1 != nullptr) ? $1 : ""));
         free($1);
      }
|  T_INT32    { $$ = builder->newValue($1); }
|  T_UINT32   { $$ = builder->newValue($1); }
|  T_INT64    { $$ = builder->newValue($1); }
|  T_UINT64   { $$ = builder->newValue($1); }
|  T_REAL     { $$ = builder->newValue($1); }
|  T_TRUE     { $$ = builder->newValue(true); }
|  T_FALSE    { $$ = builder->newValue(false); }
|  T_NULL     { $$ = builder->newValue(); }
;

%%
