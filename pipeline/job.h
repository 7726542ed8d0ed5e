// The language-independent steps of a schema file job and of a run.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "pipeline/format.h"
#include "schema/tree.h"

namespace pipeline {

class Console;
class Diagnostics;
class Host;
class OutputsIgnoringCase;

// Where a job reports: the run's console, and its diagnostics (null:
// none).
struct Report {
  Console& out;
  Diagnostics* diagnostics = nullptr;
};

// Opens and parses one schema file, reporting a failure. Returns the tree,
// or null when the file could not be opened or parsed.
std::unique_ptr<schema::File> LoadSchema(Host& host, Report report, const std::string& path);

// The error text of a step that ran out of memory.
inline constexpr std::string_view kOutOfMemory = "out of memory";

// Reports that the output file `path` of the schema `schema` could not be
// made, for `error`.
void ReportSaveFailure(Report report, std::string_view schema, const std::string& path, std::string_view error);

// Makes sure `output` exists and writes the pieces of `content`, in order, as
// the file `path` in it, the output of `schema`, with the console lines of
// the save step. Returns false on any failure.
bool SaveOutput(Host& host, Report report, std::string_view output, std::string_view schema,
                const std::string& path, std::span<const std::string_view> content);

// The run over the input directory, made and listed through `host`: banner,
// one job per schema entry, closing lines, all on `report.out`, and the
// count of the schemas that failed among the diagnostics, with a warning for
// each saved output that is one file with another where names ignore case
// (`outputs`, null: none). `job` runs one schema file (name, joined path)
// and returns success. Returns false when the run ended early or any job
// failed.
bool RunAll(Host& host, const std::string& dirPath, std::string_view label, Report report,
            const std::function<bool(std::string_view, const std::string&)>& job,
            OutputsIgnoringCase* outputs = nullptr);

}  // namespace pipeline
