%code {
// The grammar of MIB modules (SMIv1 and SMIv2 with a few tolerances): what
// each construct adds to the module record; what the compiler does not need
// is parsed and dropped.
#include "mib-messages.h"
#include "mib-parser-state.h"
#include "ovsnmp-mib.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>


static std::unique_ptr<MibModule> s_module;
static const char *s_fileName = "";
static bool s_failureReported = false;

static void yyerror(const char *text);

static std::string Text(char *text)
{
   std::string result(text);
   free(text);
   return result;
}

template <typename T> static std::unique_ptr<T> Take(T *value)
{
   return std::unique_ptr<T>(value);
}

static void ReportParserError(const char *text)
{
   ReportMibMessage(MIBC_PARSER_ERROR, s_fileName, text, MibLexerLine());
}

static void AddObject(MibObject *object)
{
   s_module->objects.emplace_back(object);
}

// Descriptors are meant to start with a lower-case letter.
static void CheckDescriptor(const std::string &name)
{
   if (!name.empty() && isupper(static_cast<unsigned char>(name[0])))
      ReportMibMessage(MIBC_UPPERCASE_IDENTIFIER, s_fileName, MibLexerLine());
}

static int StatusCode(const std::string &text)
{
   static const char *names[] = { "mandatory", "optional", "obsolete", "deprecated", "current" };
   for (int i = 0; i < 5; i++)
      if (strcasecmp(text.c_str(), names[i]) == 0)
         return i + 1;
   std::string message = "Invalid STATUS value \"" + text + "\"";
   ReportParserError(message.c_str());
   return MIB_STATUS_NONE;
}

static int AccessCode(const std::string &text)
{
   static const char *names[] = { "read-only", "read-write", "write-only", "not-accessible", "accessible-for-notify", "read-create" };
   for (int i = 0; i < 6; i++)
      if (text == names[i])
         return i + 1;
   std::string message = "Invalid ACCESS value \"" + text + "\"";
   ReportParserError(message.c_str());
   return -1;
}

static std::string NumberText(const MibNumber &number)
{
   return number.wide ? std::to_string(number.value) : std::to_string(static_cast<int32_t>(number.value));
}

static MibObject *NewObject(int kind, std::string name)
{
   MibObject *object = new MibObject;
   object->kind = kind;
   object->name = std::move(name);
   return object;
}

// A type object of the SMI's own definitions: its code is fixed.
static void AddBuiltInType(const char *name, int32_t code, MibTypeInfo *type)
{
   delete type;
   MibObject *object = NewObject(MIB_KIND_TYPE, name);
   object->type = code;
   AddObject(object);
}

static void SetType(MibObject *object, MibTypeInfo *type)
{
   if (type == nullptr)
      return;
   object->type = type->code;
   object->typeName = type->name;
   object->namedValues = type->namedValues;
   delete type;
}

static void SetText(std::string *target, char *text)
{
   if (text != nullptr)
      *target = Text(text);
}

static MibObject *TreeObject(char *name, int32_t type, MibOid *oid)
{
   MibObject *object = NewObject(MIB_KIND_TREE_OBJECT, Text(name));
   object->type = type;
   object->oid = std::move(*oid);
   delete oid;
   return object;
}

static MibTypeInfo *MakeBuiltInType(int32_t code)
{
   MibTypeInfo *type = new MibTypeInfo;
   type->code = code;
   return type;
}
}

%code requires {
#include "mib-parser-state.h"

// A syntax as written: a built-in type's code, or a type name to resolve.
struct MibTypeInfo
{
   int32_t code = MIB_TYPE_UNRESOLVED;
   std::string name;
   std::string namedValues;
};
}

%union {
   char *text;
   MibNumber number;
   int code;
   std::vector<std::string> *symbols;
   MibOid *oid;
   MibSubId *subid;
   MibObject *object;
   MibTypeInfo *type;
   std::vector<MibImportModule> *imports;
   MibImportModule *import;
   std::string *values;
}

%token ENTERPRISE_SYM TRAP_TYPE_SYM VARIABLES_SYM EXPLICIT_SYM IMPLICIT_SYM IMPLIED_SYM
%token LEFT_BRACE_SYM RIGHT_BRACE_SYM LEFT_BRACKET_SYM RIGHT_BRACKET_SYM LEFT_PAREN_SYM RIGHT_PAREN_SYM BAR_SYM
%token COMMA_SYM SEMI_COLON_SYM DOT_SYM ASSIGNMENT_SYM DEFINITIONS_SYM BEGIN_SYM END_SYM FROM_SYM IMPORTS_SYM EXPORTS_SYM
%token DESCRIPTION_SYM ORGANIZATION_SYM CONTACT_SYM UPDATE_SYM REVISION_SYM
%token MODULE_IDENTITY_SYM MODULE_COMPLIANCE_SYM MODULE_SYM OBJECT_IDENTIFIER_SYM
%token OBJECT_TYPE_SYM OBJECT_GROUP_SYM OBJECT_IDENTITY_SYM OBJECT_SYM OBJECTS_SYM MANDATORY_GROUPS_SYM GROUP_SYM
%token AGENT_CAPABILITIES_SYM NOTIFICATIONS_SYM NOTIFICATION_GROUP_SYM NOTIFICATION_TYPE_SYM
%token INTEGER_SYM INTEGER32_SYM UNSIGNED32_SYM COUNTER_SYM COUNTER32_SYM COUNTER64_SYM GAUGE32_SYM TIMETICKS_SYM
%token BITS_SYM OCTET_SYM STRING_SYM SEQUENCE_SYM OF_SYM CHOICE_SYM IP_ADDRESS_SYM OPAQUE_SYM NETWORK_ADDRESS_SYM
%token TEXTUAL_CONVENTION_SYM DISPLAY_HINT_SYM SYNTAX_SYM WRITE_SYNTAX_SYM ACCESS_SYM MAX_ACCESS_SYM MIN_ACCESS_SYM STATUS_SYM
%token INDEX_SYM AUGMENTS_SYM REFERENCE_SYM DEFVAL_SYM UNITS_SYM SIZE_SYM
%token VARIATION_SYM SUPPORTS_SYM INCLUDES_SYM CREATION_REQUIRES_SYM PRODUCT_RELEASE_SYM
%token TAGS_SYM AUTOMATIC_SYM MIN_SYM MAX_SYM KEYWORD_SYM KEYWORD_VALUE_SYM KEYWORD_BIND_SYM
%token <text> MACRO_SYM TOKEN_SYM UCASEFIRST_IDENT_SYM LCASEFIRST_IDENT_SYM BSTRING_SYM HSTRING_SYM CSTRING_SYM
%token <number> NUMBER_SYM

%type <text> UCidentifier LCidentifier Identifier Symbol DefinedValue CharString HexString BinaryString
%type <text> SnmpDescriptionPart SnmpDescriptionStatement SnmpDisplayHintStatement OptionalModuleName
%type <number> Number
%type <code> SnmpStatusPart SnmpAccessPart
%type <symbols> SymbolList SnmpIndexPart
%type <oid> AssignedIdentifier AssignedIdentifierList ObjectIdentifierList
%type <subid> ObjectIdentifier
%type <object> TextualConventionAssignment TextualConventionDefinition TextualConventionDefinitionElement SnmpIdentityPart
%type <type> Type NamedType BuiltInType OctetStringType SnmpSyntaxPart SnmpSyntaxStatement TypeOrTextualConvention
%type <imports> SymbolsFromModuleList
%type <import> SymbolsFromModule
%type <values> ValueConstraint NumericValueConstraintList NumericValue NumberOrMinMax

%destructor { free($$); } <text>
%destructor { delete $$; } <symbols> <oid> <subid> <object> <type> <imports> <import> <values>

%expect 0
%start ModuleDefinition

%%

ModuleDefinition
   : ModuleIdentifierAssignment AssignmentList End
   | ModuleIdentifierAssignment End
   ;

ModuleIdentifierAssignment
   : ModuleIdentifier
   ;

ModuleIdentifier
   : UCidentifier DEFINITIONS_SYM ASSIGNMENT_SYM Begin
      { s_module.reset(new MibModule); s_module->name = Text($1); }
   | UCidentifier DEFINITIONS_SYM ASSIGNMENT_SYM AUTOMATIC_SYM TAGS_SYM Begin
      { s_module.reset(new MibModule); s_module->name = Text($1); }
   ;

AssignmentList
   : AssignmentList Assignment
   | Assignment
   ;

Assignment
   : ObjectIdentifierAssignment
   | ObjectIdentityAssignment
   | ObjectTypeAssignment
   | MacroAssignment
   | TypeOrValueAssignment
   | SnmpNotificationTypeAssignment
   | ModuleComplianceAssignment
   | SnmpNotificationGroupAssignment
   | SnmpObjectGroupAssignment
   | SnmpKeywordAssignment
   | AgentCapabilitiesAssignment
   | ModuleIdentityAssignment
   | ImportsAssignment
   | ExportsAssignment
   ;

ImportsAssignment
   : IMPORTS_SYM SymbolsFromModuleList SEMI_COLON_SYM
      { s_module->imports = std::move(*$2); delete $2; }
   ;

ExportsAssignment
   : EXPORTS_SYM SymbolList SEMI_COLON_SYM { delete $2; }
   ;

SymbolsFromModuleList
   : SymbolsFromModuleList SymbolsFromModule { $$ = $1; $$->push_back(std::move(*$2)); delete $2; }
   | SymbolsFromModule { $$ = new std::vector<MibImportModule>; $$->push_back(std::move(*$1)); delete $1; }
   ;

SymbolsFromModule
   : SymbolList FROM_SYM UCidentifier
      { $$ = new MibImportModule; $$->symbols = std::move(*$1); delete $1; $$->module = Text($3); }
   ;

SymbolList
   : SymbolList COMMA_SYM Symbol { $$ = $1; $$->push_back(Text($3)); }
   | Symbol { $$ = new std::vector<std::string>; $$->push_back(Text($1)); }
   ;

Symbol
   : UCidentifier
   | LCidentifier
   | IMPLIED_SYM LCidentifier { $$ = $2; }
   ;

ObjectIdentifierAssignment
   : Identifier OBJECT_IDENTIFIER_SYM AssignedIdentifier
      { CheckDescriptor($1); AddObject(TreeObject($1, MIB_TYPE_OTHER, $3)); }
   | LCidentifier AssignedIdentifier
      { AddObject(TreeObject($1, MIB_TYPE_OTHER, $2)); }
   ;

AssignedIdentifier
   : ASSIGNMENT_SYM AssignedIdentifierList { $$ = $2; }
   | ASSIGNMENT_SYM Number
      { $$ = new MibOid; MibSubId id; id.value = static_cast<uint32_t>($2.value); id.resolved = true; $$->push_back(id); }
   ;

AssignedIdentifierList
   : LEFT_BRACE_SYM ObjectIdentifierList RIGHT_BRACE_SYM { $$ = $2; }
   ;

ObjectIdentifierList
   : ObjectIdentifierList ObjectIdentifier { $$ = $1; $$->push_back(*$2); delete $2; }
   | ObjectIdentifier { $$ = new MibOid; $$->push_back(*$1); delete $1; }
   ;

ObjectIdentifier
   : Number { $$ = new MibSubId; $$->value = static_cast<uint32_t>($1.value); $$->resolved = true; }
   | DefinedValue { $$ = new MibSubId; $$->name = Text($1); }
   | Identifier LEFT_PAREN_SYM Number RIGHT_PAREN_SYM
      { $$ = new MibSubId; $$->name = Text($1); $$->value = static_cast<uint32_t>($3.value); $$->resolved = true; }
   ;

DefinedValue
   : UCidentifier DOT_SYM LCidentifier
      { std::string name = Text($1) + "." + Text($3); $$ = strdup(name.c_str()); }
   | LCidentifier
   ;

NumericValue
   : NumberOrMinMax
   | DefinedValue { $$ = new std::string(Text($1)); }
   | NumberOrMinMax DOT_SYM DOT_SYM NumberOrMinMax { $$ = $1; $$->append("..").append(*$4); delete $4; }
   | Identifier LEFT_PAREN_SYM NumberOrMinMax RIGHT_PAREN_SYM
      { $$ = new std::string(Text($1) + "(" + *$3 + ")"); delete $3; }
   ;

NumberOrMinMax
   : Number { $$ = new std::string(NumberText($1)); }
   | MIN_SYM { $$ = new std::string("MIN"); }
   | MAX_SYM { $$ = new std::string("MAX"); }
   ;

Number
   : NUMBER_SYM
   ;

ModuleIdentityAssignment
   : SnmpIdentityPart SnmpUpdatePart SnmpOrganisationPart SnmpContactInfoPart SnmpDescriptionPart SnmpRevisionPart AssignedIdentifier
      { MibObject *object = $1; SetText(&object->description, $5); object->oid = std::move(*$7); delete $7; AddObject(object); }
   ;

SnmpIdentityPart
   : LCidentifier MODULE_IDENTITY_SYM { $$ = NewObject(MIB_KIND_TREE_OBJECT, Text($1)); $$->type = MIB_TYPE_MODID; }
   ;

SnmpUpdatePart : UPDATE_SYM CharString { free($2); } ;
SnmpOrganisationPart : ORGANIZATION_SYM CharString { free($2); } ;
SnmpContactInfoPart : CONTACT_SYM CharString { free($2); } ;

SnmpRevisionPart
   : SnmpRevisionList
   | %empty
   ;

SnmpRevisionList
   : SnmpRevisionList SnmpRevisionObject
   | SnmpRevisionObject
   ;

SnmpRevisionObject
   : REVISION_SYM CharString SnmpDescriptionPart { free($2); free($3); }
   ;

SnmpDescriptionPart
   : SnmpDescriptionStatement
   | %empty { $$ = nullptr; }
   ;

SnmpDescriptionStatement
   : DESCRIPTION_SYM CharString { $$ = $2; }
   ;

ObjectIdentityAssignment
   : Identifier OBJECT_IDENTITY_SYM SnmpStatusPart SnmpDescriptionPart SnmpReferencePart AssignedIdentifier
      {
         CheckDescriptor($1);
         MibObject *object = TreeObject($1, MIB_TYPE_OTHER, $6);
         object->status = $3;
         SetText(&object->description, $4);
         AddObject(object);
      }
   ;

ObjectTypeAssignment
   : Identifier OBJECT_TYPE_SYM SnmpSyntaxPart SnmpUnitsPart SnmpAccessPart SnmpStatusPart SnmpDescriptionPart SnmpReferencePart SnmpIndexPart SnmpDefValPart AssignedIdentifier
      {
         CheckDescriptor($1);
         MibObject *object = TreeObject($1, MIB_TYPE_OTHER, $11);
         SetType(object, $3);
         object->access = $5;
         object->status = $6;
         SetText(&object->description, $7);
         if ($9 != nullptr)
         {
            object->index = std::move(*$9);
            delete $9;
         }
         AddObject(object);
      }
   ;

SnmpSyntaxPart
   : SnmpSyntaxStatement
   | %empty { $$ = nullptr; }
   ;

SnmpSyntaxStatement
   : SYNTAX_SYM Type { $$ = $2; }
   ;

SnmpUnitsPart
   : UNITS_SYM CharString { free($2); }
   | %empty
   ;

SnmpWriteSyntaxPart
   : WRITE_SYNTAX_SYM Type { delete $2; }
   | %empty
   ;

SnmpCreationPart
   : CREATION_REQUIRES_SYM LEFT_BRACE_SYM SymbolList RIGHT_BRACE_SYM { delete $3; }
   | %empty
   ;

SnmpAccessPart
   : ACCESS_SYM LCidentifier { $$ = AccessCode(Text($2)); }
   | MAX_ACCESS_SYM LCidentifier { $$ = AccessCode(Text($2)); }
   | MIN_ACCESS_SYM LCidentifier { $$ = AccessCode(Text($2)); }
   | %empty { $$ = MIB_ACCESS_NONE; }
   ;

SnmpStatusPart
   : STATUS_SYM LCidentifier { $$ = StatusCode(Text($2)); }
   ;

SnmpReferencePart
   : SnmpReferenceStatement
   | %empty
   ;

SnmpReferenceStatement
   : REFERENCE_SYM CharString { free($2); }
   ;

SnmpDisplayHintStatement
   : DISPLAY_HINT_SYM CharString { $$ = $2; }
   ;

SnmpIndexPart
   : INDEX_SYM LEFT_BRACE_SYM SymbolList RIGHT_BRACE_SYM { $$ = $3; }
   | AUGMENTS_SYM LEFT_BRACE_SYM DefinedValue RIGHT_BRACE_SYM { free($3); $$ = nullptr; }
   | %empty { $$ = nullptr; }
   ;

SnmpDefValPart
   : DEFVAL_SYM LEFT_BRACE_SYM BinaryString RIGHT_BRACE_SYM { free($3); }
   | DEFVAL_SYM LEFT_BRACE_SYM HexString RIGHT_BRACE_SYM { free($3); }
   | DEFVAL_SYM LEFT_BRACE_SYM CharString RIGHT_BRACE_SYM { free($3); }
   | DEFVAL_SYM LEFT_BRACE_SYM UCidentifier RIGHT_BRACE_SYM { free($3); }
   | DEFVAL_SYM LEFT_BRACE_SYM DefValList RIGHT_BRACE_SYM
   | DEFVAL_SYM AssignedIdentifierList { delete $2; }
   | %empty
   ;

DefValList
   : DefValList COMMA_SYM DefValListElement
   | DefValListElement
   ;

DefValListElement
   : LEFT_BRACE_SYM SymbolList RIGHT_BRACE_SYM { delete $2; }
   | LEFT_BRACE_SYM RIGHT_BRACE_SYM
   ;

ValueConstraint
   : LEFT_PAREN_SYM NumericValueConstraintList DanglingComma RIGHT_PAREN_SYM { delete $2; $$ = nullptr; }
   | LEFT_PAREN_SYM SIZE_SYM LEFT_PAREN_SYM NumericValueConstraintList DanglingComma RIGHT_PAREN_SYM RIGHT_PAREN_SYM
      { delete $4; $$ = nullptr; }
   | LEFT_BRACE_SYM NumericValueConstraintList DanglingComma RIGHT_BRACE_SYM { $$ = $2; }
   ;

NumericValueConstraintList
   : NumericValueConstraintList BAR_SYM NumericValue { $$ = $1; $$->append(", ").append(*$3); delete $3; }
   | NumericValueConstraintList COMMA_SYM NumericValue { $$ = $1; $$->append(", ").append(*$3); delete $3; }
   | NumericValue
   ;

DanglingComma
   : COMMA_SYM { ReportMibMessage(MIBC_DANGLING_COMMA, s_fileName, MibLexerLine()); }
   | %empty
   ;

TypeOrValueAssignment
   : BuiltInTypeAssignment
   | UCidentifier ASSIGNMENT_SYM TextualConventionAssignment { $3->name = Text($1); AddObject($3); }
   | UCidentifier ASSIGNMENT_SYM Type
      { MibObject *object = NewObject(MIB_KIND_TYPE, Text($1)); SetType(object, $3); AddObject(object); }
   | UCidentifier ASSIGNMENT_SYM SEQUENCE_SYM SequenceAssignment { AddObject(NewObject(MIB_KIND_SEQUENCE, Text($1))); }
   | LCidentifier ASSIGNMENT_SYM SEQUENCE_SYM SequenceAssignment { AddObject(NewObject(MIB_KIND_SEQUENCE, Text($1))); }
   | UCidentifier ASSIGNMENT_SYM CHOICE_SYM SequenceAssignment { AddObject(NewObject(MIB_KIND_CHOICE, Text($1))); }
   | UCidentifier ASSIGNMENT_SYM Value { AddObject(NewObject(MIB_KIND_VALUE, Text($1))); }
   ;

Type
   : BuiltInType
   | NamedType
   | BuiltInType ValueConstraint { $$ = $1; if ($2 != nullptr) { $$->namedValues = *$2; delete $2; } }
   | NamedType ValueConstraint { $$ = $1; if ($2 != nullptr) { $$->namedValues = *$2; delete $2; } }
   ;

NamedType
   : SnmpTypeTagPart Identifier { $$ = new MibTypeInfo; $$->name = Text($2); }
   ;

BuiltInType
   : SnmpTypeTagPart INTEGER_SYM { $$ = MakeBuiltInType(MIB_TYPE_INTEGER); }
   | SnmpTypeTagPart IMPLICIT_SYM INTEGER_SYM { $$ = MakeBuiltInType(MIB_TYPE_INTEGER); }
   | SnmpTypeTagPart INTEGER32_SYM { $$ = MakeBuiltInType(MIB_TYPE_INTEGER32); }
   | SnmpTypeTagPart UNSIGNED32_SYM { $$ = MakeBuiltInType(MIB_TYPE_UNSIGNED32); }
   | SnmpTypeTagPart COUNTER_SYM { $$ = MakeBuiltInType(MIB_TYPE_COUNTER); }
   | SnmpTypeTagPart COUNTER32_SYM { $$ = MakeBuiltInType(MIB_TYPE_COUNTER32); }
   | SnmpTypeTagPart COUNTER64_SYM { $$ = MakeBuiltInType(MIB_TYPE_COUNTER64); }
   | SnmpTypeTagPart GAUGE32_SYM { $$ = MakeBuiltInType(MIB_TYPE_GAUGE32); }
   | SnmpTypeTagPart TIMETICKS_SYM { $$ = MakeBuiltInType(MIB_TYPE_TIMETICKS); }
   | SnmpTypeTagPart OBJECT_IDENTIFIER_SYM { $$ = MakeBuiltInType(MIB_TYPE_OBJID); }
   | SEQUENCE_SYM OF_SYM NamedType { delete $3; $$ = MakeBuiltInType(MIB_TYPE_SEQUENCE); }
   | SnmpTypeTagPart OctetStringType { $$ = $2; }
   ;

OctetStringType
   : OCTET_SYM STRING_SYM { $$ = MakeBuiltInType(MIB_TYPE_OCTETSTR); }
   | EXPLICIT_SYM OCTET_SYM STRING_SYM { $$ = MakeBuiltInType(MIB_TYPE_OCTETSTR); }
   | IMPLICIT_SYM OCTET_SYM STRING_SYM { $$ = MakeBuiltInType(MIB_TYPE_OCTETSTR); }
   | IP_ADDRESS_SYM { $$ = MakeBuiltInType(MIB_TYPE_OCTETSTR); }
   | NETWORK_ADDRESS_SYM { $$ = MakeBuiltInType(MIB_TYPE_OCTETSTR); }
   | OPAQUE_SYM { $$ = MakeBuiltInType(MIB_TYPE_OCTETSTR); }
   | BITS_SYM { $$ = MakeBuiltInType(MIB_TYPE_OCTETSTR); }
   ;

BuiltInTypeAssignment
   : IP_ADDRESS_SYM ASSIGNMENT_SYM TypeOrTextualConvention { AddBuiltInType("IpAddress", MIB_TYPE_IPADDR, $3); }
   | OPAQUE_SYM ASSIGNMENT_SYM TypeOrTextualConvention { AddBuiltInType("Opaque", MIB_TYPE_OPAQUE, $3); }
   | INTEGER32_SYM ASSIGNMENT_SYM TypeOrTextualConvention { AddBuiltInType("Integer32", MIB_TYPE_INTEGER32, $3); }
   | UNSIGNED32_SYM ASSIGNMENT_SYM TypeOrTextualConvention { AddBuiltInType("Unsigned32", MIB_TYPE_UNSIGNED32, $3); }
   | TIMETICKS_SYM ASSIGNMENT_SYM TypeOrTextualConvention { AddBuiltInType("TimeTicks", MIB_TYPE_TIMETICKS, $3); }
   | COUNTER_SYM ASSIGNMENT_SYM TypeOrTextualConvention { AddBuiltInType("Counter", MIB_TYPE_COUNTER, $3); }
   | COUNTER32_SYM ASSIGNMENT_SYM TypeOrTextualConvention { AddBuiltInType("Counter32", MIB_TYPE_COUNTER32, $3); }
   | COUNTER64_SYM ASSIGNMENT_SYM TypeOrTextualConvention { AddBuiltInType("Counter64", MIB_TYPE_COUNTER64, $3); }
   | GAUGE32_SYM ASSIGNMENT_SYM TypeOrTextualConvention { AddBuiltInType("Gauge32", MIB_TYPE_GAUGE32, $3); }
   ;

TypeOrTextualConvention
   : Type
   | TextualConventionAssignment { delete $1; $$ = nullptr; }
   ;

SnmpTypeTagPart
   : SnmpTypeTagList
   | %empty
   ;

SnmpTypeTagList
   : SnmpTypeTagList SnmpTypeTagItem
   | SnmpTypeTagItem
   ;

SnmpTypeTagItem
   : LEFT_BRACKET_SYM UCidentifier Number RIGHT_BRACKET_SYM { free($2); }
   ;

SequenceAssignment
   : LEFT_BRACE_SYM SequenceList RIGHT_BRACE_SYM
   ;

SequenceList
   : SequenceItem
   | SequenceList COMMA_SYM SequenceItem
   ;

SequenceItem
   : Identifier Type { free($1); delete $2; }
   ;

Value
   : Number
   | HexString { free($1); }
   | BinaryString { free($1); }
   | CharString { free($1); }
   ;

TextualConventionAssignment
   : TEXTUAL_CONVENTION_SYM TextualConventionDefinition { $$ = $2; }
   ;

TextualConventionDefinition
   : TextualConventionDefinition TextualConventionDefinitionElement
      {
         $$ = $1;
         std::unique_ptr<MibObject> element = Take($2);
         if (!element->displayHint.empty()) $$->displayHint = element->displayHint;
         if (!element->description.empty()) $$->description = element->description;
         if (element->status != MIB_STATUS_NONE) $$->status = element->status;
         if (element->type != MIB_TYPE_OTHER) { $$->type = element->type; $$->typeName = element->typeName; $$->namedValues = element->namedValues; }
      }
   | TextualConventionDefinitionElement
   ;

TextualConventionDefinitionElement
   : SnmpDisplayHintStatement { $$ = NewObject(MIB_KIND_TEXTUAL_CONVENTION, ""); $$->displayHint = Text($1); }
   | SnmpStatusPart { $$ = NewObject(MIB_KIND_TEXTUAL_CONVENTION, ""); $$->status = $1; }
   | SnmpDescriptionStatement { $$ = NewObject(MIB_KIND_TEXTUAL_CONVENTION, ""); $$->description = Text($1); }
   | SnmpReferenceStatement { $$ = NewObject(MIB_KIND_TEXTUAL_CONVENTION, ""); }
   | SnmpSyntaxStatement { $$ = NewObject(MIB_KIND_TEXTUAL_CONVENTION, ""); SetType($$, $1); }
   ;

MacroAssignment
   : MACRO_SYM ASSIGNMENT_SYM Begin TokenList End { AddObject(NewObject(MIB_KIND_MACRO, Text($1))); }
   ;

TokenList
   : TokenList TokenObject
   | TokenObject
   ;

TokenObject
   : TOKEN_SYM { free($1); }
   ;

SnmpNotificationTypeAssignment
   : Identifier NOTIFICATION_TYPE_SYM SnmpObjectsPart SnmpAccessPart SnmpStatusPart SnmpDescriptionPart SnmpReferencePart AssignedIdentifier
      {
         CheckDescriptor($1);
         MibObject *object = TreeObject($1, MIB_TYPE_NOTIFTYPE, $8);
         object->access = $4;
         object->status = $5;
         SetText(&object->description, $6);
         AddObject(object);
      }
   | Identifier TRAP_TYPE_SYM ENTERPRISE_SYM LCidentifier SnmpTrapVariablePart SnmpDescriptionPart SnmpReferencePart AssignedIdentifier
      {
         CheckDescriptor($1);
         std::string enterprise = Text($4);
         MibOid *oid = new MibOid(2);
         (*oid)[0].name = enterprise;
         (*oid)[1].name = enterprise + "#0";
         (*oid)[1].resolved = true;
         for (const MibSubId &id : *$8)
            oid->push_back(id);
         delete $8;
         MibObject *object = TreeObject($1, MIB_TYPE_TRAPTYPE, oid);
         SetText(&object->description, $6);
         AddObject(object);
      }
   ;

SnmpTrapVariablePart
   : SnmpTrapVariableList
   | %empty
   ;

SnmpTrapVariableList
   : VARIABLES_SYM LEFT_BRACE_SYM SymbolList RIGHT_BRACE_SYM { delete $3; }
   ;

SnmpObjectsPart
   : OBJECTS_SYM LEFT_BRACE_SYM SymbolList RIGHT_BRACE_SYM { delete $3; }
   | OBJECTS_SYM LEFT_BRACE_SYM RIGHT_BRACE_SYM
   | NOTIFICATIONS_SYM LEFT_BRACE_SYM SymbolList RIGHT_BRACE_SYM { delete $3; }
   | NOTIFICATIONS_SYM LEFT_BRACE_SYM RIGHT_BRACE_SYM
   | %empty
   ;

SnmpObjectGroupAssignment
   : LCidentifier OBJECT_GROUP_SYM SnmpObjectsPart SnmpStatusPart SnmpDescriptionPart SnmpReferencePart AssignedIdentifier
      {
         MibObject *object = TreeObject($1, MIB_TYPE_OBJGROUP, $7);
         object->status = $4;
         SetText(&object->description, $5);
         AddObject(object);
      }
   ;

SnmpNotificationGroupAssignment
   : LCidentifier NOTIFICATION_GROUP_SYM SnmpObjectsPart SnmpStatusPart SnmpDescriptionPart SnmpReferencePart AssignedIdentifier
      {
         MibObject *object = TreeObject($1, MIB_TYPE_OTHER, $7);
         object->status = $4;
         SetText(&object->description, $5);
         AddObject(object);
      }
   ;

ModuleComplianceAssignment
   : LCidentifier MODULE_COMPLIANCE_SYM SnmpStatusPart SnmpDescriptionPart SnmpReferencePart SnmpModuleComplianceList AssignedIdentifier
      { free($1); free($4); delete $7; }
   ;

SnmpModuleComplianceList
   : SnmpModuleComplianceList SnmpModuleComplianceObject
   | SnmpModuleComplianceObject
   ;

SnmpModuleComplianceObject
   : MODULE_SYM OptionalModuleName SnmpMandatoryGroupPart SnmpCompliancePart { free($2); }
   ;

OptionalModuleName
   : UCidentifier
   | %empty { $$ = nullptr; }
   ;

SnmpMandatoryGroupPart
   : SnmpMandatoryGroupList
   | %empty
   ;

SnmpMandatoryGroupList
   : SnmpMandatoryGroupList SnmpMandatoryGroup
   | SnmpMandatoryGroup
   ;

SnmpMandatoryGroup
   : MANDATORY_GROUPS_SYM LEFT_BRACE_SYM SymbolList RIGHT_BRACE_SYM { delete $3; }
   ;

SnmpCompliancePart
   : SnmpComplianceList
   | %empty
   ;

SnmpComplianceList
   : SnmpComplianceList SnmpComplianceObject
   | SnmpComplianceObject
   ;

SnmpComplianceObject
   : OBJECT_SYM LCidentifier SnmpSyntaxPart SnmpWriteSyntaxPart SnmpAccessPart SnmpDescriptionPart { free($2); delete $3; free($6); }
   | GROUP_SYM LCidentifier SnmpDescriptionPart { free($2); free($3); }
   ;

AgentCapabilitiesAssignment
   : LCidentifier AGENT_CAPABILITIES_SYM PRODUCT_RELEASE_SYM CharString SnmpStatusPart SnmpDescriptionPart SnmpReferencePart ModuleCapabilitiesList AssignedIdentifier
      {
         free($4);
         MibObject *object = TreeObject($1, MIB_TYPE_AGENTCAP, $9);
         object->status = $5;
         SetText(&object->description, $6);
         AddObject(object);
      }
   ;

ModuleCapabilitiesList
   : ModuleCapabilitiesList ModuleCapabilitiesAssignment
   | ModuleCapabilitiesAssignment
   ;

ModuleCapabilitiesAssignment
   : SUPPORTS_SYM UCidentifier INCLUDES_SYM LEFT_BRACE_SYM SymbolList RIGHT_BRACE_SYM SnmpVariationsListPart { free($2); delete $5; }
   | SUPPORTS_SYM UCidentifier AssignedIdentifierList ModuleCapabilitiesIncludes SnmpVariationsListPart { free($2); delete $3; }
   ;

ModuleCapabilitiesIncludes
   : INCLUDES_SYM LEFT_BRACE_SYM SymbolList RIGHT_BRACE_SYM { delete $3; }
   ;

SnmpVariationsListPart
   : SnmpVariationsList
   | %empty
   ;

SnmpVariationsList
   : SnmpVariationsList SnmpVariationPart
   | SnmpVariationPart
   ;

SnmpVariationPart
   : VARIATION_SYM LCidentifier SnmpSyntaxPart SnmpWriteSyntaxPart SnmpAccessPart SnmpCreationPart SnmpDefValPart SnmpDescriptionPart
      { free($2); delete $3; free($8); }
   ;

SnmpKeywordAssignment
   : SnmpKeywordName
   | SnmpKeywordName SnmpKeywordValue
   | SnmpKeywordName SnmpKeywordValue SnmpKeywordBinding
   ;

SnmpKeywordName
   : KEYWORD_SYM ASSIGNMENT_SYM CharString { free($3); }
   ;

SnmpKeywordValue
   : KEYWORD_VALUE_SYM ASSIGNMENT_SYM CharString { free($3); }
   ;

SnmpKeywordBinding
   : KEYWORD_BIND_SYM ASSIGNMENT_SYM LEFT_BRACE_SYM SymbolList RIGHT_BRACE_SYM { delete $4; }
   ;

BinaryString : BSTRING_SYM ;
HexString : HSTRING_SYM ;
CharString : CSTRING_SYM ;

Identifier
   : UCidentifier
   | LCidentifier
   ;

UCidentifier : UCASEFIRST_IDENT_SYM ;
LCidentifier : LCASEFIRST_IDENT_SYM ;
Begin : BEGIN_SYM ;
End : END_SYM ;

%%

static void yyerror(const char *text)
{
   if (!s_failureReported)
      ReportParserError(text);
   s_failureReported = true;
}

void MibLexerError(const char *text)
{
   ReportParserError(text);
   s_failureReported = true;
}

std::unique_ptr<MibModule> ParseMibFile(FILE *file, const char *fileName)
{
   s_fileName = fileName;
   s_failureReported = false;
   s_module.reset();
   ResetMibLexer(file);
   int result = yyparse();
   std::unique_ptr<MibModule> module = std::move(s_module);
   if ((result != 0) || s_failureReported)
      module.reset();
   return module;
}
