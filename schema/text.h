// Small text helpers shared by the tokenizer, the parser and the dump.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "schema/parse.h"

namespace schema {

// Appends `text` in double quotes, with backslash escapes for quotes,
// backslashes and control characters. Texts longer than `limit` bytes are cut
// at a character boundary and marked with "..." after the closing quote.
void AppendQuoted(std::string& out, std::string_view text, std::size_t limit = 200);

// True when `text` is valid UTF-8 and holds no NUL character.
bool IsCleanText(std::string_view text);

// What `text`, which failed to read as UTF-8, seems to be written in.
Encoding GuessEncoding(std::string_view text);

// Appends the value of a quoted string token (quotes removed, escapes decoded
// to UTF-8). The tokenizer has already checked the token.
void AppendStringValue(std::string& out, std::string_view token);

}  // namespace schema
