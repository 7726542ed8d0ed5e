// Names and types as C# takes them.
//
// A schema's names are ASCII identifiers, some of them with dots (an extend
// block is named after the extended type, an enum value may be written
// dotted). C# takes each of them, written so:
//   - a C# keyword, reserved or contextual, gets '@' before it: @params is
//     the identifier params, which JsonUtility and reflection see as such;
//   - a dot, which no C# identifier holds, is written '_', and a leading dot
//     is left out: extend .base.Options gives the class base_Options;
//   - a field named as its class, and an enum value named value__ (the
//     field that holds an enum's number), which C# refuses, get a '_' after
//     them (see kClash).
// A type of a message or an enum keeps its dots, as C# reads them, with
// each part written as above; a leading dot, the schema's way to name a
// type from the top, is C#'s "global::".
#pragma once

#include <string_view>

#include "pipeline/format.h"

namespace to_cs {

// The C# type of a scalar type text ("int32": "int", "bytes": "byte[]"), or
// empty when the text is no scalar type.
std::string_view ScalarType(std::string_view pbType);

// Whether C# reads `name` as a keyword somewhere (then it is written with '@').
bool IsKeyword(std::string_view name);

// What is written after a name that C# refuses where it stands.
inline constexpr std::string_view kClash = "_";

// Writes the declared name `name` as a C# identifier, with `after` behind it.
void PutName(pipeline::Writer& w, std::string_view name, std::string_view after = {});

// Whether `field`, written as an identifier, is the identifier `owner`
// (a declared name) is written as.
bool SameIdentifier(std::string_view field, std::string_view owner);

// Writes a dotted name as C# reads it: each part as an identifier, dots
// kept, a leading dot as "global::".
void PutQualified(pipeline::Writer& w, std::string_view name);

// Writes the C# type of the type text `pbType`: a scalar type, or the name
// of a message or an enum (PutQualified).
void PutType(pipeline::Writer& w, std::string_view pbType);

}  // namespace to_cs
