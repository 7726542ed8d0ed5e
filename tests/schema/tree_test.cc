// The tree a schema text yields: kinds, names, type texts, numbers, options.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "dump_of.h"
#include "schema/walk.h"

namespace {

// Carries one Case row into the TEST_P body below. Every table in this file that is instantiated
// for this fixture runs that same body, so a new case needs a row and no code. The plain
// TEST(Tree, ...) tests further down do not use this class: TEST derives from testing::Test, and
// the prefix given at each instantiation keeps the suite names apart.
class Tree : public testing::TestWithParam<Case> {};

// Positions stay off here, so the wanted dumps hold neither line and column numbers nor the
// comments in the text. A text that fails to parse gives its "error: " string instead, which then
// shows up as an ordinary mismatch. The whole dump is compared, down to the last newline.
TEST_P(Tree, Dump) { EXPECT_EQ(DumpOf(GetParam().text), GetParam().want); }

const Case kStatements[] = {
    {"Empty", "", ""},
    {"OnlySpaceAndEmptyStatements", " \t\r\n;;\n; ", ""},
    {"TopLevel",
     "syntax = 'proto2';\npackage com . shop\n .api;\nimport \"a.proto\";\n"
     "import public \"b.proto\";\nimport weak \"c.proto\";\noption java_package = \"x.y\";",
     "Syntax proto2\nPackage com.shop.api\nImport a.proto\nImport public b.proto\n"
     "Import weak c.proto\nOption java_package = \"x.y\"\n"},
    {"Editions",
     "edition = \"2023\";\nimport option \"f.proto\";\nexport message M { local enum E { A = 0; } "
     "}\n"
     "local enum F { B = 0; }\nmessage R { reserved foo, bar; reserved \"x\", 'y'; }",
     "Edition 2023\nImport option f.proto\nMessage M\n  Enum E\n    EnumValue A = 0\n"
     "Enum F\n  EnumValue B = 0\nMessage R\n  Reserved foo, bar\n  Reserved \"x\", 'y'\n"},
    {"StringValuesDecodedAndJoined", "syntax = \"pro\" 'to3';\nimport \"a\\x2fb\\u00e9.proto\";",
     "Syntax proto3\nImport a/b\xc3\xa9.proto\n"},
    {"ByteOrderMarkSkipped", "\xEF\xBB\xBFpackage a;", "Package a\n"},
    {"SecondPackageIsAnElementToo", "package a;\npackage b;", "Package a\nPackage b\n"},
};
// NameOf makes each test's name from its row, as in Statements/Tree.Dump/Empty. Googletest
// therefore needs the row names to be unique within a table and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Statements, Tree, testing::ValuesIn(kStatements), NameOf<Case>);

// Bodies of messages and what nests in them. Labels and the bracketed options of fields are parsed
// but not dumped, so these rows cannot show that a label was kept; RepeatedFieldsAreMarked does
// that. Type names lose the spaces, line breaks and comments between their parts, and numbers come
// out in decimal. Words such as message, oneof, map and option are keywords only by what follows
// them: "message N {" opens a message, but "message x =" is a field of type message, even with a
// comment or line break between.
const Case kMessages[] = {
    {"FieldsWithAndWithoutLabels",
     "message M {\n  int32 a = 1;\n  optional string b = 2;\n  repeated .x.Y c = 3;\n"
     "  required x . y\n   .Z d = 4 [default = 5, (o).p = { q: 1 }];\n}",
     "Message M\n  Field int32 a = 1\n  Field string b = 2\n  Field .x.Y c = 3\n"
     "  Field x.y.Z d = 4\n"},
    {"DottedTypesPartlyWithoutSpaces",
     "package a.b.c;\nmessage M { a.b.c x = 1; .a.b y = 2; a.b .c z = 3; a.b/*c*/.d w = 4; }\n"
     "extend a.b.C { int32 e = 6; }\nservice S { rpc R (a.b.C) returns (stream .d.E); }\nenum E { A.b.c = 1; }",
     "Package a.b.c\nMessage M\n  Field a.b.c x = 1\n  Field .a.b y = 2\n  Field a.b.c z = 3\n"
     "  Field a.b.d w = 4\nExtend a.b.C\n  Field int32 e = 6\nService S\n"
     "  Rpc R (a.b.C) returns (stream .d.E)\nEnum E\n  EnumValue A.b.c = 1\n"},
    {"FieldNumbersWrittenAnyWay",
     "message M {\n  int32 a=1;\n  int32 b =\n 2;\n  int32 c = /* n */ 3;\n  int32 d\t=\t4 ;\n"
     "  int32 e = 0x5;\n  int32 f = 6[deprecated = true];\n  int32 g = 7 // seven\n  ;\n}",
     "Message M\n  Field int32 a = 1\n  Field int32 b = 2\n  Field int32 c = 3\n  Field int32 d = 4\n"
     "  Field int32 e = 5\n  Field int32 f = 6\n  Field int32 g = 7\n"},
    {"FieldNamesThatAreKeywords",
     "message M { int32 message = 1; string option = 2; bool map = 3; E enum = 4;\n"
     "  int64 reserved = 5; int32 syntax = 6; group group = 7; message extend = 8; }",
     "Message M\n  Field int32 message = 1\n  Field string option = 2\n  Field bool map = 3\n"
     "  Field E enum = 4\n  Field int64 reserved = 5\n  Field int32 syntax = 6\n"
     "  Field group group = 7\n  Field message extend = 8\n"},
    {"WordsThatStartElementsTellFieldsAcrossLinesAndComments",
     "message M {\n  message /* c */ x = 1;\n  message\n    y = 2;\n  message N {}\n  oneof o = 3;\n"
     "  map\n  <int32, int32> n = 4;\n  map m = 5;\n"
     "  enum E { option = 1; option\n    = 2; reserved /* r */ = 3; option (a) = 1; }\n}",
     "Message M\n  Field message x = 1\n  Field message y = 2\n  Message N\n  Field oneof o = 3\n"
     "  MapField map<int32,int32> n = 4\n  Field map m = 5\n  Enum E\n    EnumValue option = 1\n"
     "    EnumValue option = 2\n    EnumValue reserved = 3\n    Option (a) = 1\n"},
    {"MapFieldsAreNotOrdinaryFields",
     "message M { map < string , .a . B > m = 1 [deprecated = true]; map<int32,int32> n = 0x10; "
     "map x = 3; }",
     "Message M\n  MapField map<string,.a.B> m = 1\n  MapField map<int32,int32> n = 16\n"
     "  Field map x = 3\n"},
    {"OneofHoldsFieldsGroupsAndOptions",
     "message M { oneof kind { option (x) = 1; int32 a = 1; .p.Q b = 2;\n"
     "  group G = 3 { optional int32 c = 4; } } }",
     "Message M\n  Oneof kind\n    Option (x) = 1\n    Field int32 a = 1\n    Field .p.Q b = 2\n"
     "    Group G = 3\n      Field int32 c = 4\n"},
    {"GroupBodyHoldsDeclarations",
     "message M { repeated group Result = 1 [deprecated=true] {\n"
     "  required string url = 2; message Inner { } enum Kind { K = 0; } } }",
     "Message M\n  Group Result = 1\n    Field string url = 2\n    Message Inner\n    Enum Kind\n"
     "      EnumValue K = 0\n"},
    {"NestedDeclarationsAndStatements",
     "message Outer {\n  message Inner { int32 x = 1; }\n  enum Mode { M = 0; }\n"
     "  extend .base.Opts { optional int32 ext = 100; }\n  option deprecated = true;\n"
     "  reserved 2, 15, 9 to 11, 40 to max;\n  extensions 100 to 199, 500 to max "
     "[declaration = { number: 500, full_name: \".a.b\" }];\n  ;\n}",
     "Message Outer\n  Message Inner\n    Field int32 x = 1\n  Enum Mode\n    EnumValue M = 0\n"
     "  Extend .base.Opts\n    Field int32 ext = 100\n  Option deprecated = true\n"
     "  Reserved 2, 15, 9 to 11, 40 to max\n  ExtensionRange 100 to 199, 500 to max\n"},
    {"ExtendNamedAsWritten",
     "extend google . protobuf.\n  FieldOptions { optional int32 a = 5000; repeated Foo b = 5001; "
     "}\n"
     "extend .x.Y { }",
     "Extend google.protobuf.FieldOptions\n  Field int32 a = 5000\n  Field Foo b = 5001\n"
     "Extend .x.Y\n"},
    {"EmptyStatementsEverywhere",
     "; message A { ; message B { ; } ; } ; enum E { ; A = 0; ; } service S { ; rpc R (A) "
     "returns (B) { ; } ; } ;",
     "Message A\n  Message B\nEnum E\n  EnumValue A = 0\nService S\n  Rpc R (A) returns (B)\n"},
};
INSTANTIATE_TEST_SUITE_P(Messages, Tree, testing::ValuesIn(kMessages), NameOf<Case>);

// Unlike those of a field, the bracketed options of an enum value are dumped, one level below it.
// "option = 3" and "reserved = 4" are values with those names because "=" comes right after the
// word. A minus sign may stand apart from its digits, and reserved ranges may be negative.
const Case kEnums[] = {
    {"ValuesWithOptionsAndReserved",
     "enum E {\n  option allow_alias = true;\n  A = 0;\n  B = 1 [deprecated = true, (x.y).z = "
     "\"w\"];\n"
     "  reserved 2, 5 to 9, -3 to -1;\n  reserved \"C\";\n  option = 3;\n  reserved = 4;\n}",
     "Enum E\n  Option allow_alias = true\n  EnumValue A = 0\n  EnumValue B = 1\n"
     "    Option deprecated = true\n    Option (x.y).z = \"w\"\n  Reserved 2, 5 to 9, -3 to -1\n"
     "  Reserved \"C\"\n  EnumValue option = 3\n  EnumValue reserved = 4\n"},
    {"DottedValueNameKeepsItsDots", "enum E { a . b = 1; }", "Enum E\n  EnumValue a.b = 1\n"},
    {"ValueNumbersWrittenAnyWay", "enum E { A=-1; B = - 2; C =\n3; D = 4[deprecated=true]; E = 5 ; }",
     "Enum E\n  EnumValue A = -1\n  EnumValue B = -2\n  EnumValue C = 3\n  EnumValue D = 4\n"
     "    Option deprecated = true\n  EnumValue E = 5\n"},
};
INSTANTIATE_TEST_SUITE_P(Enums, Tree, testing::ValuesIn(kEnums), NameOf<Case>);

// The number of the enum value, or the error, for "enum E { V = <number>; }".
struct NumberCase {
  // Put into the text as it stands, so it may hold spaces, line breaks and comments as well as
  // digits.
  std::string_view number;
  // Either the bare decimal number or the full error text. The "malformed number" errors end in a
  // newline and the "expected" errors do not, so a new row must copy the right form.
  std::string_view want;
};

// A fixture of its own because a parameterized fixture has one parameter type, and these rows are
// NumberCase, not Case.
class EnumNumber : public testing::TestWithParam<NumberCase> {};

// The text before the number, "enum E { V = ", is 13 characters long, so an error at the number
// itself stands at 1:14. After a minus sign directly before the digits it stands at 1:15, since
// the error points at the digits and not at the sign.
TEST_P(EnumNumber, Reads) {
  std::string got = DumpOf("enum E { V = " + std::string(GetParam().number) + "; }");
  const std::string prefix = "Enum E\n  EnumValue V = ";
  // Cuts a good dump down to the number alone; an error does not begin with the prefix and stays
  // whole. For 0x1F the dump is 26 characters and the prefix 23, so two are kept, "31", and the
  // final newline is dropped. Calling rfind with position 0 tests only the start of the string.
  if (got.rfind(prefix, 0) == 0) got = got.substr(prefix.size(), got.size() - prefix.size() - 1);
  // The number is printed on failure because this suite has no name generator, so its tests are
  // named by index alone.
  EXPECT_EQ(got, GetParam().want) << GetParam().number;
}

// A leading zero does not mean octal: 010 is 10 and 0777 is 777, yet 08 is malformed. The range is
// that of a signed 64-bit integer with the sign taken into account, so 0x8000000000000000 is good
// only after a minus, and a number too large for even 64 unsigned bits gives the same range error.
// A plus sign is refused here, though option values take one.
INSTANTIATE_TEST_SUITE_P(
    Numbers, EnumNumber,
    testing::Values(
        NumberCase{"0", "0"}, NumberCase{"-1", "-1"}, NumberCase{"- 1", "-1"},
        NumberCase{"-\n  /* c */ 7", "-7"}, NumberCase{"0x1F", "31"}, NumberCase{"0X1f", "31"},
        NumberCase{"010", "10"}, NumberCase{"00", "0"}, NumberCase{"0777", "777"},
        NumberCase{"9223372036854775807", "9223372036854775807"},
        NumberCase{"-9223372036854775808", "-9223372036854775808"},
        NumberCase{"0x7fffffffffffffff", "9223372036854775807"},
        NumberCase{"-0x8000000000000000", "-9223372036854775808"},
        NumberCase{"9223372036854775808",
                   "error: <input>:1:14: found \"9223372036854775808\" but expected [integer in "
                   "the signed 64-bit range]"},
        NumberCase{"-9223372036854775809",
                   "error: <input>:1:15: found \"9223372036854775809\" but expected [integer in "
                   "the signed 64-bit range]"},
        NumberCase{"0x10000000000000000",
                   "error: <input>:1:14: found \"0x10000000000000000\" but expected [integer in "
                   "the signed 64-bit range]"},
        NumberCase{"99999999999999999999",
                   "error: <input>:1:14: found \"99999999999999999999\" but expected [integer in "
                   "the signed 64-bit range]"},
        NumberCase{"1.5",
                   "error: <input>:1:14: found \"1.5\" but expected [enum value number (an "
                   "integer)]"},
        NumberCase{"1e3",
                   "error: <input>:1:14: found \"1e3\" but expected [enum value number (an "
                   "integer)]"},
        NumberCase{"+1",
                   "error: <input>:1:14: found \"+\" but expected [enum value number (an "
                   "integer)]"},
        NumberCase{"--1",
                   "error: <input>:1:15: found \"-\" but expected [enum value number (an "
                   "integer)]"},
        NumberCase{"X",
                   "error: <input>:1:14: found \"X\" but expected [enum value number (an "
                   "integer)]"},
        NumberCase{"08", "error: <input>:1:14: malformed number \"08\"\n"},
        NumberCase{"0x", "error: <input>:1:14: malformed number \"0x\"\n"},
        NumberCase{"12ab", "error: <input>:1:14: malformed number \"12ab\"\n"}));

// Option names are normalized and values are not: "( .x . y )" becomes "(.x.y)", while 0x1F stays
// hexadecimal and string escapes stay undecoded. Aggregates keep their own mix of separators,
// brackets and adjacent strings. Options in the bodies of messages, enums, services and rpcs
// become children of their owner, but those in a field's brackets do not show, as the last line of
// OptionNamesPartlyWithoutSpaces expects.
const Case kOptions[] = {
    {"ConstantForms",
     "option a = IDENT;\noption b = full.ident.Name;\noption c = -12;\noption d = +3.5e-2;\n"
     "option e = -inf;\noption f = nan;\noption g = 'it\\'s' \"\\x41\\101\\n\";\noption h = 0x1F;\n"
     "option i = .5;\noption j = true;",
     "Option a = IDENT\nOption b = full.ident.Name\nOption c = -12\nOption d = +3.5e-2\n"
     "Option e = -inf\nOption f = nan\nOption g = 'it\\'s' \"\\x41\\101\\n\"\nOption h = 0x1F\n"
     "Option i = .5\nOption j = true\n"},
    {"CustomOptionNames", "option (a.b).c.(d) = 1;\noption ( .x . y ) = 2;\noption (z) .w = 3;",
     "Option (a.b).c.(d) = 1\nOption (.x.y) = 2\nOption (z).w = 3\n"},
    // A name written without spaces is read at once as far as it is; the
    // rest in pieces.
    {"OptionNamesPartlyWithoutSpaces",
     "option (a.b)./* c */d = 1;\noption a.b.c = 1;\noption (a).b.(c.d).e = 2;\noption (.a.b).c = 3;\n"
     "message M { int32 f = 1 [(f.g).h = 1, i.j = 2]; }",
     "Option (a.b).d = 1\nOption a.b.c = 1\nOption (a).b.(c.d).e = 2\nOption (.a.b).c = 3\nMessage M\n"
     "  Field int32 f = 1\n"},
    {"AggregateValues",
     "option (http) = { get: \"/v1/{name=*}\" additional_bindings { post: \"/x\" body: \"*\" } };\n"
     "option (r) = { a: [1, 2, -3] b: [{x: 1}, {x: 2}] c { d: 1; e: 'f', } g: {} h: [] };\n"
     "option (e) = { [a.b.c]: 1 [type.googleapis.com/x.Y] { z: 2 } w < v: 3 > s: \"a\" \"b\" };",
     "Option (http) = { get: \"/v1/{name=*}\" additional_bindings { post: \"/x\" body: \"*\" } }\n"
     "Option (r) = { a: [1, 2, -3] b: [{x: 1}, {x: 2}] c { d: 1; e: 'f', } g: {} h: [] }\n"
     "Option (e) = { [a.b.c]: 1 [type.googleapis.com/x.Y] { z: 2 } w < v: 3 > s: \"a\" \"b\" }\n"},
    {"OptionsInEveryBody",
     "message M { option (m) = 1; }\nenum E { option (e) = 2; A = 0; }\n"
     "service S { option (s) = 3; rpc R (A) returns (B) { option (r) = { a: 1 }; } }",
     "Message M\n  Option (m) = 1\nEnum E\n  Option (e) = 2\n  EnumValue A = 0\nService S\n"
     "  Option (s) = 3\n  Rpc R (A) returns (B)\n    Option (r) = { a: 1 }\n"},
};
INSTANTIATE_TEST_SUITE_P(Options, Tree, testing::ValuesIn(kOptions), NameOf<Case>);

// In the last rpc "stream" is the type's own name, because no type follows it inside the
// parentheses. The signature keeps the spacing of the source, hence "returns(stream)" without a
// space, while the space before the first parenthesis comes from the dump. An empty body "{}"
// dumps the same as a semicolon.
const Case kServices[] = {
    {"RpcForms",
     "service S {\n  rpc A (Req) returns (Resp);\n  rpc B (stream .p.Req) returns (stream Resp) "
     "{}\n"
     "  rpc C(stream) returns(stream);\n}",
     "Service S\n  Rpc A (Req) returns (Resp)\n  Rpc B (stream .p.Req) returns (stream Resp)\n"
     "  Rpc C (stream) returns(stream)\n"},
};
INSTANTIATE_TEST_SUITE_P(Services, Tree, testing::ValuesIn(kServices), NameOf<Case>);

// Runs every size with every number, 20 texts in all, so that each mix of small and large is read
// back through the same accessors. The sizes straddle 256 and the numbers straddle 2^24, then go
// past 32 bits and up to the signed 64-bit maximum.
TEST(Tree, FieldNumbersAndTypesOfAnySize) {
  // A field keeps its type's size beside its number while both are small;
  // past that the type is found again in the text and the number kept aside.
  for (std::size_t size : {1u, 255u, 256u, 1000u}) {
    // The parser is expected to accept all of these, 0 and the 64-bit maximum included, as field
    // numbers.
    for (std::int64_t number : {std::int64_t{0}, std::int64_t{16777215}, std::int64_t{16777216},
                                std::int64_t{2147483648}, std::numeric_limits<std::int64_t>::max()}) {
      // Built in steps: GCC 12 at -O2 warns wrongly (-Wrestrict) about the one expression.
      std::string type = "T";
      // Adds nothing for size 1, which leaves "T"; size 256 gives "T" and 255 times "x".
      type.append(size - 1, 'x');
      std::string text = "message M { ";
      text += type;
      text += " f = ";
      text += std::to_string(number);
      text += "; repeated ";
      text += type;
      text += ".y/* */g = 2; map<string, ";
      text += type;
      text += "> h = ";
      text += std::to_string(number);
      text += "; }";
      schema::ParseResult r = schema::Parse(text);
      // An ASSERT, since the lines below dereference r.file; a failed parse has to leave the test
      // here.
      ASSERT_TRUE(r.ok()) << r.error;
      // The node refers to the parsed file, so r must stay alive while m and its children are in
      // use.
      const schema::Node m = r.file->elements()[0];
      EXPECT_EQ(m.children()[0].type(), type);
      EXPECT_EQ(m.children()[0].number(), number);
      // The copy matters: append on type itself would lengthen the string that the map check below
      // still needs. With ".y" the type is two characters longer, so size 255 gives 257 here.
      EXPECT_EQ(m.children()[1].type(), std::string(type).append(".y"));
      EXPECT_EQ(m.children()[1].number(), 2);
      // No space after the comma, though the source has one: a map's type text is put together
      // again without spaces.
      EXPECT_EQ(m.children()[2].type(), std::string("map<string,").append(type).append(">"));
      EXPECT_EQ(m.children()[2].number(), number);
    }
  }
}

// The label "repeated" stays with its field, however the field is written;
// the other labels and none leave a field single.
TEST(Tree, RepeatedFieldsAreMarked) {
  // Field b has its label on the line above its type. Field g has the type name "group", not a
  // group body, because it ends in a semicolon. Fields c, d, e and i must come out as not
  // repeated.
  schema::ParseResult r = schema::Parse(
      "message M {\n"
      "  repeated int32 a = 1;\n"
      "  repeated\n    string b = 2 [packed = true];\n"
      "  optional int32 c = 3;\n"
      "  required int32 d = 4;\n"
      "  int32 e = 5;\n"
      "  repeated .x.Y f = 6;\n"
      "  repeated group g = 7;\n"
      "  map<string, int32> h = 8;\n"
      "  oneof o { int32 i = 9; }\n"
      "}");
  ASSERT_TRUE(r.ok()) << r.error;
  std::string repeated;
  // The records cover every depth, so field i inside the oneof is looked at as well. The map field
  // h has a kind of its own and is passed over by the test for Kind::Field.
  for (const schema::Record& rec : r.file->records()) {
    const schema::Node n(r.file.get(), &rec);
    if (n.kind() == schema::Kind::Field && n.repeated()) repeated += n.name();
  }
  // One string checks for missing names, extra names and source order at once.
  EXPECT_EQ(repeated, "abfg");
}

// The comment holds characters of two, three and four bytes. Counted as code points they take
// columns 4 to 6, which puts "message" at column 11; counted in bytes it would be 17. The tab on
// the second line counts as one column, so the field is at 2:2. Asking for positions also brings
// the comment into the dump.
TEST(Tree, PositionsCountCodePoints) {
  EXPECT_EQ(
      DumpOf("/* \xc3\xbc\xe2\x82\xac\xf0\x9f\x98\x80 */ message A {\n\tint32 b = 1; }", true),
      "1:1 Comment 1-1 block [\" \xc3\xbc\xe2\x82\xac\xf0\x9f\x98\x80 \"]\n"
      "1:11 Message A\n2:2   Field int32 b = 1\n");
}

// An extend counts as a message and a group does not, nor does a field whose type is called
// message. That leaves enums A and B, and messages M, N, O, the extend, and the one named
// "message".
TEST(Tree, CountsEnumsAndMessagesAtAnyDepth) {
  schema::ParseResult r = schema::Parse(
      "enum A { X = 0; }\nmessage M { enum B { Y = 0; } message N { group G = 1 { message O {} } } }\n"
      "extend M { int32 e = 2; }\nservice S { rpc R (M) returns (M); }\nmessage message { message m = 1; }");
  ASSERT_TRUE(r.ok()) << r.error;
  std::size_t enums = 0;
  std::size_t messages = 0;
  for (const schema::Record& rec : r.file->records()) {
    // Each comparison adds 0 or 1 to its count.
    enums += rec.kind() == schema::Kind::Enum;
    messages += rec.kind() == schema::Kind::Message || rec.kind() == schema::Kind::Extend;
  }
  // The file's own counts are held against a recount of its records, and the recount against
  // numbers worked out by hand below, so a record of the wrong kind cannot make both sides agree
  // unnoticed.
  EXPECT_EQ(r.file->enum_count(), enums);
  EXPECT_EQ(r.file->message_count(), messages);
  EXPECT_EQ(enums, 2u);
  EXPECT_EQ(messages, 5u);
}

TEST(Tree, NamesAreViewsIntoTheSourceUnlessRebuilt) {
  schema::ParseResult r = schema::Parse("package a.b; message M { x . Y f = 1; }");
  ASSERT_TRUE(r.ok()) << r.error;
  const schema::File& f = *r.file;
  // The text to compare with is the one the parsed file holds, not the literal passed to Parse.
  const std::string_view src = f.source();
  // Compares addresses and not characters, so an equal text stored elsewhere does not count. The
  // end may coincide with the end of the source, hence "<=".
  auto inside = [&](std::string_view v) {
    return v.data() >= src.data() && v.data() + v.size() <= src.data() + src.size();
  };
  EXPECT_TRUE(inside(f.elements()[0].name()));
  EXPECT_TRUE(inside(f.elements()[1].name()));
  EXPECT_EQ(f.elements()[1].children()[0].type(), "x.Y");
  // The source spells the type "x . Y", so "x.Y" stands nowhere in it and cannot be a view of it.
  // The names "a.b" and "M" are written without gaps and can.
  EXPECT_FALSE(inside(f.elements()[1].children()[0].type()));
}

// Each accessor gives its text for the kinds that hold one and nothing for
// the others: a field's type, an option's or an import's value, an rpc's
// signature.
TEST(Tree, EachAccessorAnswersForItsKindsAlone) {
  // The elements below are picked by position, so changing the order of these statements means
  // changing the indexes in the rows.
  schema::ParseResult r = schema::Parse(
      "import public \"a.proto\"; option o = 1;\n"
      "message M { int32 f = 1; map<string, M> m = 2; }\n"
      "service S { rpc R (A) returns (B); }");
  ASSERT_TRUE(r.ok()) << r.error;
  struct Row {
    schema::Node node;
    std::string_view type, value, signature;
  };
  const schema::Children top = r.file->elements();
  // An import's value is its modifier, here "public", not its path. The message has none of the
  // three texts, so all its columns are empty.
  const Row rows[] = {
      {top[0], "", "public", ""},
      {top[1], "", "1", ""},
      {top[2], "", "", ""},
      {top[2].children()[0], "int32", "", ""},
      {top[2].children()[1], "map<string,M>", "", ""},
      {top[3].children()[0], "", "", "(A) returns (B)"},
  };
  for (const Row& row : rows) {
    // Names the kind in a failure message, since all rows run inside one test.
    const std::string kind = schema::KindName(row.node.kind());
    EXPECT_EQ(row.node.type(), row.type) << kind;
    EXPECT_EQ(row.node.value(), row.value) << kind;
    EXPECT_EQ(row.node.signature(), row.signature) << kind;
  }
}

// The text nests an option under an enum value, a field in a oneof and a message in a group, so
// that a walk that misses a level or leaves it too late changes the list.
TEST(Walk, PreOrderSourceOrderEveryHandlerInTurn) {
  schema::ParseResult r = schema::Parse(
      "package p;\n// c\n\nmessage Outer { enum Kind { K = 0 [(o) = 1]; } message Inner {}\n"
      "  oneof u { int32 a = 1; } optional group G = 2 { message InG {} } }\n"
      "extend Outer { int32 e = 3; }\nservice S { rpc R (A) returns (B) { option x = 1; } }\n"
      "enum Last { L = 0; }");
  ASSERT_TRUE(r.ok()) << r.error;
  std::vector<std::string> seen;
  // One handler records the kind and the other the name, each with its own digit. Had Walk run the
  // first handler over the whole tree before the second, all the "1 " entries would come first.
  const schema::Handler handlers[] = {
      [&](const schema::Node& n) { seen.push_back(std::string("1 ") + schema::KindName(n.kind())); },
      [&](const schema::Node& n) { seen.push_back("2 " + std::string(n.name())); },
  };
  schema::Walk(*r.file, handlers);
  // Each node gives a pair, kind then name, and a parent comes before its children. The comment is
  // visited too and has an empty name, and the extend's name is the type it extends.
  const std::vector<std::string> want = {
      "1 Package", "2 p",     "1 Comment",   "2 ",     "1 Message",   "2 Outer",
      "1 Enum",    "2 Kind",  "1 EnumValue", "2 K",    "1 Option",    "2 (o)",
      "1 Message", "2 Inner", "1 Oneof",     "2 u",    "1 Field",     "2 a",
      "1 Group",   "2 G",     "1 Message",   "2 InG",  "1 Extend",    "2 Outer",
      "1 Field",   "2 e",     "1 Service",   "2 S",    "1 Rpc",       "2 R",
      "1 Option",  "2 x",     "1 Enum",      "2 Last", "1 EnumValue", "2 L"};
  EXPECT_EQ(seen, want);
}

}  // namespace
