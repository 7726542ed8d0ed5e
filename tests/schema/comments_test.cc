// Comments: the lines of one comment, runs of comments, and which comment
// leads a declaration.
#include <gtest/gtest.h>

#include "dump_of.h"

namespace {

// Every table below runs through this one fixture. The three instantiations register as
// Lines/Comments, Runs/Comments and Leading/Comments, so the plain TEST at the end can use the
// bare suite name without mixing fixtures.
class Comments : public testing::TestWithParam<Case> {};

// The whole dump is compared, so a comment that is lost, split, or hung on the wrong declaration
// fails just as wrong text does.
TEST_P(Comments, Dump) { EXPECT_EQ(DumpOf(GetParam().text), GetParam().want); }

const Case kLines[] = {
    {"LineComment", "// Colour of a light", "Comment 1-1 [\" Colour of a light\"]\n"},
    {"NoSpace", "//Colour", "Comment 1-1 [\"Colour\"]\n"},
    {"ThreeSlashes", "/// doc", "Comment 1-1 [\" doc\"]\n"},
    {"ManySlashesOnly", "//////", "Comment 1-1 [\"\"]\n"},
    {"NothingAfterSlashes", "//\n", "Comment 1-1 [\"\"]\n"},
    {"TrailingSpacesKept", "//  a  \t\n", "Comment 1-1 [\"  a  \\t\"]\n"},
    {"CarriageReturnKept", "// a\r\n// b\r\n", "Comment 1-2 [\" a\\r\", \" b\\r\"]\n"},
    {"BlockOneLine", "/* Colour */", "Comment 1-1 block [\" Colour \"]\n"},
    {"BlockEmpty", "/**/", "Comment 1-1 block [\"\"]\n"},
    {"BlockStarsAndSlashesTrimmed", "/*** a /**/", "Comment 1-1 block [\" a \"]\n"},
    {"BlockDocStyle", "/**\n * Doc\n */", "Comment 1-3 block [\"\", \" * Doc\", \" \"]\n"},
    {"BlockCrLf", "/* a\r\n b */", "Comment 1-2 block [\" a\\r\", \" b \"]\n"},
    {"SlashesInsideKept", "// a // b /* c */", "Comment 1-1 [\" a // b /* c */\"]\n"},
    {"NonAscii", "// \xe6\xb3\xa8\xe9\x87\x8a", "Comment 1-1 [\" \xe6\xb3\xa8\xe9\x87\x8a\"]\n"},
};
INSTANTIATE_TEST_SUITE_P(Lines, Comments, testing::ValuesIn(kLines), NameOf<Case>);

const Case kRuns[] = {
    {"AdjacentLineCommentsJoin", "// a\n  // b\n// c", "Comment 1-3 [\" a\", \" b\", \" c\"]\n"},
    {"BlankLineSplits", "// a\n\n// b", "Comment 1-1 [\" a\"]\nComment 3-3 [\" b\"]\n"},
    {"BlockBelowLineCommentsJoinsThenNothingMore", "// a\n/* b\n c */\n// d",
     "Comment 1-3 block [\" a\", \" b\", \" c \"]\nComment 4-4 [\" d\"]\n"},
    {"NothingJoinsABlockRun", "/* a */\n// b",
     "Comment 1-1 block [\" a \"]\nComment 2-2 [\" b\"]\n"},
    {"TwoBlocksOnOneLine", "/* a */ /* b */",
     "Comment 1-1 block [\" a \"]\nComment 1-1 block [\" b \"]\n"},
    {"StatementBetweenSplits", "// a\npackage p;\n// b",
     "Package p //[\" a\"]\nComment 3-3 [\" b\"]\n"},
    {"RunsPerContainer", "// a\nmessage M {\n// b\n}\n// c",
     "Message M //[\" a\"]\n  Comment 3-3 [\" b\"]\nComment 5-5 [\" c\"]\n"},
};
INSTANTIATE_TEST_SUITE_P(Runs, Comments, testing::ValuesIn(kRuns), NameOf<Case>);

const Case kLeading[] = {
    {"DirectlyAbove", "// Colour\nenum E { R = 0; }",
     "Enum E //[\" Colour\"]\n  EnumValue R = 0\n"},
    {"CrLfLineEnds", "// a\r\nenum E {\r\n  A = 0;\r\n}\r\n",
     "Enum E //[\" a\\r\"]\n  EnumValue A = 0\n"},
    {"RunDirectlyAbove", "// a\n// b\nenum E {}", "Enum E //[\" a\", \" b\"]\n"},
    {"BlankLineDetaches", "// a\n\nenum E {}", "Comment 1-1 [\" a\"]\nEnum E\n"},
    {"StatementBetweenDetaches", "// a\noption x = 1;\nenum E {}",
     "Option x = 1 //[\" a\"]\nEnum E\n"},
    {"BlockEndingOnTheKeywordLine", "/* a\n b */ enum E {}", "Enum E //[\" a\", \" b \"]\n"},
    {"LineRunWithBlockOnTheKeywordLine", "// a\n/* b */ enum E {}", "Enum E //[\" a\", \" b \"]\n"},
    {"BlockWholeLinesAbove", "/**\n * Doc\n */\nenum E {}", "Enum E //[\"\", \" * Doc\", \" \"]\n"},
    {"SameLineBeforeKeywordStaysAlone", "/* a */ enum E {}",
     "Comment 1-1 block [\" a \"]\nEnum E\n"},
    {"BetweenNameAndBraceBelongsToTheEnum", "enum E // a\n{\n\n  A = 0; }",
     "Enum E\n  Comment 1-1 [\" a\"]\n  EnumValue A = 0\n"},
    {"AfterKeywordBelongsToTheEnum", "enum /* a */ E {}",
     "Enum E\n  Comment 1-1 block [\" a \"]\n"},
    {"InsideBodyStandsAlone", "enum E {\n  // a\n\n  A = 0;\n  // b\n}",
     "Enum E\n  Comment 2-2 [\" a\"]\n  EnumValue A = 0\n  Comment 5-5 [\" b\"]\n"},
    {"AfterSemicolonGoesWithTheStatement", "option x = 1; // t\nenum E {}",
     "Option x = 1\nEnum E\n"},
    {"AfterValueSemicolonDropped", "enum E {\n  A = 0; // t\n  B = 1;\n}",
     "Enum E\n  EnumValue A = 0\n  EnumValue B = 1\n"},
    {"BelowTrailingCommentStartsANewRun", "option x = 1; // t\n// n\nenum E {}",
     "Option x = 1\nEnum E //[\" n\"]\n"},
    {"AfterClosingBraceLeadsNextLine", "message A {} // c\nenum E {}",
     "Message A\nEnum E //[\" c\"]\n"},
    {"AfterClosingBraceSameLineAlone", "message A {} /* c */ enum E {}",
     "Message A\nComment 1-1 block [\" c \"]\nEnum E\n"},
    {"AfterEmptyStatementDropped", "message A {}; // c\nenum E {}", "Message A\nEnum E\n"},
    {"AfterOpeningBraceIsAChild", "message A { // c\n}", "Message A\n  Comment 1-1 [\" c\"]\n"},
    {"EveryDeclarationTakesOne",
     "// s\nsyntax = \"proto3\";\n// m\nmessage M {\n  // f\n  int32 f = 1;\n  // o\n  oneof o {\n"
     "    // g\n    string g = 2;\n  }\n  // mf\n  map<int32, int32> mf = 3;\n}\n// v\nservice S "
     "{\n"
     "  // r\n  rpc R (A) returns (B);\n}\nenum E {\n  // a\n  A = 0;\n}",
     "Syntax proto3 //[\" s\"]\nMessage M //[\" m\"]\n  Field int32 f = 1 //[\" f\"]\n"
     "  Oneof o //[\" o\"]\n    Field string g = 2 //[\" g\"]\n"
     "  MapField map<int32,int32> mf = 3 //[\" mf\"]\nService S //[\" v\"]\n"
     "  Rpc R (A) returns (B) //[\" r\"]\nEnum E\n  EnumValue A = 0 //[\" a\"]\n"},
    {"InsideStatementDropped",
     "message M { int32 /* a */ f\n // b\n = 1 [ /* c */ deprecated = true]; }",
     "Message M\n  Field int32 f = 1\n"},
    {"LabelLineCounts", "message M {\n  // doc\n  repeated\n  int32 f = 1;\n}",
     "Message M\n  Field int32 f = 1 //[\" doc\"]\n"},
};
INSTANTIATE_TEST_SUITE_P(Leading, Comments, testing::ValuesIn(kLeading), NameOf<Case>);

// The dump shows no column, so position is checked on the node itself.
TEST(Comments, RunKeepsPositionAndLastLine) {
  schema::ParseResult r = schema::Parse("message M {\n   // a\n   // b\n}");
  ASSERT_TRUE(r.ok()) << r.error;
  // No declaration follows the two comments, so the run stays a child of the message instead of
  // leading something.
  const schema::Node& c = r.file->elements()[0].children()[0];
  EXPECT_EQ(c.kind(), schema::Kind::Comment);
  EXPECT_TRUE(c.has_comment());
  EXPECT_FALSE(c.block_style());
  // Line and column, counted from 1, are those of the first comment in the run: three spaces put
  // it at column 4. Only last_line() moves on as the second comment joins.
  EXPECT_EQ(c.line(), 2u);
  EXPECT_EQ(c.column(), 4u);
  EXPECT_EQ(c.last_line(), 3u);
}

}  // namespace
