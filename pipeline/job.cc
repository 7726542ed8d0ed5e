#include "pipeline/job.h"

#include <new>

#include "pipeline/console.h"
#include "pipeline/diagnostics.h"
#include "pipeline/fs.h"
#include "pipeline/host.h"
#include "pipeline/names.h"
#include "schema/parse.h"

namespace pipeline {

std::unique_ptr<schema::File> LoadSchema(Host& host, Report report, const std::string& path) {
  schema::ParseResult parsed;
  try {
    if (const Error error = host.Load(path, parsed)) {
      report.out.Line({"Error opening .proto file:", Describe(error)});
      if (report.diagnostics != nullptr) report.diagnostics->OpenFailed(path, error);
      return nullptr;
    }
  } catch (const std::bad_alloc&) {
    // The text or its tree does not fit in memory: a failure to read it, in
    // the form of the other lexical errors.
    parsed = {};
    parsed.error = "<input>: ";
    parsed.error += kOutOfMemory;
    parsed.error += '\n';
  }
  if (!parsed.ok()) {
    report.out.Line({"Error parsing .proto file:", parsed.error});
    if (report.diagnostics != nullptr) report.diagnostics->ParseFailed(path, parsed);
    return nullptr;
  }
  return std::move(parsed.file);
}

void ReportSaveFailure(Report report, std::string_view schema, const std::string& path, std::string_view error) {
  report.out.Format<"失败 配置文件%s err=%s \n">(path, error);
  if (report.diagnostics != nullptr) report.diagnostics->SaveFailed(schema, path, error);
}

namespace {

// Makes the folder `dir` with its parents and says so in the run's lines;
// the error, having said it on the console, when it cannot be made.
Error MakeFolder(Host& host, Console& out, const std::string& dir) {
  Error error = host.MakeDirs(dir);
  if (error) {
    out.Line({"Failed to create directory:", Describe(error)});
  } else {
    out.Line({"Directory created successfully!"});
  }
  return error;
}

bool SaveTo(Host& host, Report report, std::string_view output, std::string_view schema, const std::string& path,
            std::span<const std::string_view> content) {
  // The write is tried first: the output directory is there for every file
  // but the first, and a missing one makes the write fail with ENOENT.
  Error error = host.Write(path, content);
  if (error.missing()) {
    // The directory is looked at only now. Another run in the same folder
    // may have made it since the write failed: then it is there, and the
    // write is tried again without a line, as in a job that found it.
    const std::string dir(output);
    const PathState state = host.Probe(dir);
    if (state == PathState::Missing) {
      if (const Error failed = MakeFolder(host, report.out, dir)) {
        if (report.diagnostics != nullptr) report.diagnostics->FolderFailed(schema, dir, failed);
        return false;
      }
    }
    if (state != PathState::Unknown) error = host.Write(path, content);
  }
  if (error) {
    report.out.Format<"失败 配置文件%s err=%s \n">(path, Describe(error));
    if (report.diagnostics != nullptr) report.diagnostics->SaveFailed(schema, path, error);
    return false;
  }
  report.out.Line({"配置文件已生成", path});
  return true;
}

}  // namespace

bool SaveOutput(Host& host, Report report, std::string_view output, std::string_view schema,
                const std::string& path, std::span<const std::string_view> content) {
  try {
    return SaveTo(host, report, output, schema, path, content);
  } catch (const std::bad_alloc&) {
    ReportSaveFailure(report, schema, path, kOutOfMemory);
    return false;
  }
}

bool RunAll(Host& host, const std::string& dirPath, std::string_view label, Report report,
            const std::function<bool(std::string_view, const std::string&)>& job,
            OutputsIgnoringCase* outputs) {
  Console& out = report.out;
  Diagnostics* const diagnostics = report.diagnostics;
  if (host.Probe(dirPath) == PathState::Missing) {
    if (const Error error = MakeFolder(host, out, dirPath)) {
      if (diagnostics != nullptr) diagnostics->RunFailed(dirPath, error);
      return false;
    }
  }
  Listing listing = host.List(dirPath);
  if (listing.error) {
    out.Line({Describe(listing.error)});
    if (diagnostics != nullptr) diagnostics->RunFailed(dirPath, listing.error);
    return false;
  }
  out.Format<"added by kovar @ 2024/11/27 17:35 kovar@example.com \n">();  // the banner
  out.Line({});
  if (diagnostics == nullptr) outputs = nullptr;
  if (outputs != nullptr) {
    try {
      outputs->Reserve(listing.names.size());
    } catch (const std::bad_alloc&) {
      // The table grows as it goes instead.
    }
  }
  std::size_t schemas = 0;
  std::size_t failed = 0;
  std::string path;  // each schema's, in the same room
  for (std::string_view name : listing.names) {
    if (!HasProtoExtension(name)) continue;
    JoinPath(dirPath, name, path);
    ++schemas;
    if (!job(name, path)) {
      ++failed;
    } else if (outputs != nullptr) {
      outputs->Saved(name, path, *diagnostics);
    }
    out.Flush();  // a job's lines are out before the next one starts
    if (diagnostics != nullptr) diagnostics->JobDone();
  }
  out.Line({});
  out.Format<"----------生成所有%s配置完成---------------------\n">(label);
  if (diagnostics != nullptr) diagnostics->Finish(failed, schemas);
  return failed == 0;
}

}  // namespace pipeline
