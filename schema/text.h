// Small text helpers shared by the tokenizer, the parser and the dump.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace schema {

// Appends `text` in double quotes, with backslash escapes for quotes,
// backslashes and control characters. Texts longer than `limit` bytes are cut
// at a character boundary and marked with "..." after the closing quote.
void AppendQuoted(std::string& out, std::string_view text, std::size_t limit = 200);
std::string Quoted(std::string_view text, std::size_t limit = 200);

// Reads an integer token: 0x/0X hexadecimal, otherwise decimal (leading zeros
// do not make it octal). False when it is not such a token or exceeds 2^64-1.
bool ReadUnsigned(std::string_view token, std::uint64_t& value);

// True when `text` is valid UTF-8 and holds no NUL character.
bool IsCleanText(std::string_view text);

// Appends the value of a quoted string token (quotes removed, escapes decoded
// to UTF-8). The tokenizer has already checked the token.
void AppendStringValue(std::string& out, std::string_view token);

}  // namespace schema
