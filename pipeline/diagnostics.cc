/*
 * Turns each failure, warning or note into one escaped line of text and hands it to err_, a
 * buffered console of its own. The public reporters build a message inside Safely and pass it to
 * Line, which puts path, position, kind and message together; the closing count is built in Finish
 * instead. Parser messages are first cut into lines and split into position and text. The lines
 * share the buffer line_, so one must be handed over before the next is begun. Waiting, JobDone
 * and Finish decide when buffered lines go out early.
 */
#include "pipeline/diagnostics.h"

#include "schema/lexer.h"

namespace pipeline {
namespace {

constexpr char kHex[] = "0123456789abcdef";

// The high four bits come first: byte 0x1b gives \x1b.
void AppendHexByte(std::string& out, unsigned char byte) {
  out += "\\x";
  out += kHex[byte >> 4];
  out += kHex[byte & 0xF];
}

// "<op> failed: <reason>": what a call of the system was and why it failed,
// without the path, which the line names first.
std::string Failure(const platform::Error& error) {
  std::string text(error.op.empty() ? std::string_view("call") : error.op);
  text += " failed: ";
  text += platform::Reason(error.code);
  return text;
}

// The position that starts a line of the parser's messages after "<input>"
// (":4:3"), or nothing.
std::string_view PositionOf(std::string_view rest) {
  // Each of the two rounds needs a colon and at least one digit: ":4:3: found" gives ":4:3", while
  // ":4: found" gives nothing. The result is a view into the argument.
  std::size_t i = 0;
  for (int part = 0; part < 2; ++part) {
    if (i >= rest.size() || rest[i] != ':') return {};
    const std::size_t digits = ++i;
    while (i < rest.size() && rest[i] >= '0' && rest[i] <= '9') ++i;
    if (i == digits) return {};
  }
  return rest.substr(0, i);
}

constexpr std::string_view kInput = "<input>";

// One line of the parser's messages taken apart: its position and its
// message.
struct ParserLine {
  std::string_view position;
  std::string_view message;
};

// "<input>:4:3: invalid UTF-8" becomes ":4:3" and "invalid UTF-8". A line without the prefix is
// all message. Both parts are views, so the parser's text must outlive them.
ParserLine Split(std::string_view line) {
  if (!line.starts_with(kInput)) return {{}, line};
  line.remove_prefix(kInput.size());
  ParserLine split{PositionOf(line), {}};
  line.remove_prefix(split.position.size());
  if (line.starts_with(": ")) line.remove_prefix(2);
  split.message = line;
  return split;
}

// Calls `f` with each line of `text` (lines end with a line feed, the last
// perhaps without one).
template <class F>
void EachLine(std::string_view text, F f) {
  // A line feed at the very end adds no empty last line, but an empty line in the middle is passed
  // on.
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    f(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

}  // namespace

void AppendShown(std::string& out, std::string_view text) {
  const auto* u = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = u + text.size();
  while (u < end) {
    const unsigned char c = *u;
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
      ++u;
    } else if (c == '\t') {
      out += "\\t";
      ++u;
    } else if (c == '\n') {
      out += "\\n";
      ++u;
    } else if (c == '\r') {
      out += "\\r";
      ++u;
    } else if (c < 0x80) {
      AppendHexByte(out, c);
      ++u;
    } else if (const std::size_t n = schema::Utf8Length(u, end); n == 0) {
      // Only one byte is consumed, so a valid character right after a stray byte is still
      // recognised.
      AppendHexByte(out, c);
      ++u;
    } else if (c == 0xC2 && u[1] < 0xA0) {
      // U+0080 to U+009F: the C1 controls, of which U+0085 ends a line.
      out += "\\u00";
      out += kHex[u[1] >> 4];
      out += kHex[u[1] & 0xF];
      u += n;
    } else {
      out.append(reinterpret_cast<const char*>(u), n);
      u += n;
    }
  }
}

std::string_view ShownPath(std::string_view path) {
  while (path.starts_with("./")) path.remove_prefix(2);
  return path;
}

// err_handle_ is kept beside err_ because Together needs the handle itself to compare. program_ is
// a view, so its text must outlive this object.
Diagnostics::Diagnostics(Console& console, platform::Output out, platform::Output err, std::string_view program)
    : console_(console), out_(out), err_handle_(err), err_(err), program_(program) {}

bool Diagnostics::Together() {
  // Asked of the system once, then remembered; the tie to console_ is likewise made once.
  if (together_ < 0) {
    together_ = platform::SamePlace(out_, err_handle_) ? 1 : 0;
    if (together_ == 1) err_.After(console_);
  }
  return together_ == 1;
}

void Diagnostics::Line(std::string_view path, std::string_view position, std::string_view kind,
                       std::string_view message) {
  // Must precede err_.Line, which may flush a full buffer: by then err_ has to know whether
  // console_ goes first.
  Together();
  line_.clear();
  // Path and message can hold arbitrary bytes and are escaped; position is only colons and digits,
  // and kind is a fixed word.
  AppendShown(line_, ShownPath(path));
  line_ += position;
  line_ += ": ";
  line_ += kind;
  line_ += ": ";
  AppendShown(line_, message);
  err_.Line({line_});
}

void Diagnostics::OpenFailed(std::string_view schema, const platform::Error& error) {
  Safely([&] {
    Line(schema, {}, "error", Failure(error));
  });
}

void Diagnostics::ParseFailed(std::string_view schema, const schema::ParseResult& parsed) {
  Safely([&] {
    using schema::Encoding;
    if (parsed.encoding == Encoding::kUtf16) {
      // Every other byte of such a text is a NUL to a reader of UTF-8: one
      // line for the file, not one for each of them.
      Line(schema, {}, "error",
           "the file is UTF-16 text (what Notepad calls \"Unicode\"), not UTF-8: save it as UTF-8");
      return;
    }
    if (parsed.encoding == Encoding::kLegacy) {
      // The first byte that is not UTF-8 stands for the rest.
      std::string_view position;
      EachLine(parsed.error, [&](std::string_view line) {
        const ParserLine split = Split(line);
        // The empty test keeps the first match. If no line matches, the problem is reported
        // without a position.
        if (position.empty() && split.message == "invalid UTF-8") position = split.position;
      });
      Line(schema, position, "error",
           "the file is not UTF-8 text but in a legacy code page (such as GBK, Big5 or Windows-1252): "
           "save it as UTF-8");
      return;
    }
    EachLine(parsed.error, [&](std::string_view line) {
      const ParserLine split = Split(line);
      Line(schema, split.position, "error", split.message);
    });
  });
}

void Diagnostics::FolderFailed(std::string_view schema, std::string_view folder, const platform::Error& error) {
  Safely([&] {
    std::string message = Failure(error);
    message += " (the output folder of ";
    message += ShownPath(schema);
    message += ')';
    // The path carried by the error, when there is one, is named in place of the folder.
    Line(error.path().empty() ? folder : error.path(), {}, "error", message);
  });
}

void Diagnostics::SaveFailed(std::string_view schema, std::string_view output, const platform::Error& error) {
  Safely([&] {
    // Failure allocates before the inner overload's Safely is entered, so this outer one is needed
    // too.
    SaveFailed(schema, output, Failure(error));
  });
}

void Diagnostics::SaveFailed(std::string_view schema, std::string_view output, std::string_view reason) {
  Safely([&] {
    std::string message(reason);
    message += " (the output of ";
    message += ShownPath(schema);
    message += ')';
    Line(output, {}, "error", message);
  });
}

void Diagnostics::RunFailed(std::string_view folder, const platform::Error& error) {
  Safely([&] {
    Line(error.path().empty() ? folder : error.path(), {}, "error", Failure(error));
  });
}

void Diagnostics::SameFileIgnoringCase(std::string_view schema, std::string_view output, std::string_view earlier) {
  Safely([&] {
    std::string message = "its output ";
    message += ShownPath(output);
    message += " and that of ";
    message += ShownPath(earlier);
    message += " are one file where names ignore case (Windows, macOS): one of them is lost there";
    Line(schema, {}, "warning", message);
  });
}

void Diagnostics::Waiting(std::string_view path) {
  Safely([&] { Line(path, {}, "note", "another program holds the file open: waiting for it to let go"); });
  // Outside Safely, so lines buffered earlier go out even if this one was dropped.
  err_.Flush();
}

void Diagnostics::JobDone() {
  // Reads the remembered answer without asking: while it is still -1, no line has been made and
  // there is nothing to flush.
  if (together_ == 1) err_.Flush();
}

void Diagnostics::Finish(std::size_t failed, std::size_t schemas) {
  Safely([&] {
    if (failed > 0) {
      line_.assign(program_);
      line_ += ": ";
      line_ += std::to_string(failed);
      line_ += " of ";
      line_ += std::to_string(schemas);
      line_ += " schemas failed";
      // Earlier lines may have been dropped for lack of memory before reaching Line, so this can
      // be the first time it is asked.
      Together();
      err_.Line({line_});
    }
  });
  // Runs with no failures too, since warnings and notes may still be buffered.
  err_.Flush();
}

}  // namespace pipeline
