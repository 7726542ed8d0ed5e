#include "pipeline/job.h"

#include <new>

#include "pipeline/console.h"
#include "pipeline/fs.h"
#include "pipeline/host.h"
#include "pipeline/names.h"
#include "schema/parse.h"

namespace pipeline {

std::unique_ptr<schema::File> LoadSchema(Host& host, Console& out, const std::string& path) {
  schema::ParseResult parsed;
  try {
    if (const Error error = host.Load(path, parsed)) {
      out.Line({"Error opening .proto file:", Describe(error)});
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
    out.Line({"Error parsing .proto file:", parsed.error});
    return nullptr;
  }
  return std::move(parsed.file);
}

void ReportSaveFailure(Console& out, const std::string& path, std::string_view error) {
  out.Format<"失败 配置文件%s err=%s \n">(path, error);
}

namespace {

// Makes the folder `dir` with its parents and says so in the run's lines;
// false, having said why, when it cannot be made.
bool MakeFolder(Host& host, Console& out, const std::string& dir) {
  if (const Error error = host.MakeDirs(dir)) {
    out.Line({"Failed to create directory:", Describe(error)});
    return false;
  }
  out.Line({"Directory created successfully!"});
  return true;
}

bool SaveTo(Host& host, Console& out, std::string_view output, const std::string& path,
            std::span<const std::string_view> content) {
  // The write is tried first: the output directory is there for every file
  // but the first, and a missing one makes the write fail with ENOENT.
  Error error = host.Write(path, content);
  if (error.missing()) {
    // The directory is looked at only now. Another run in the same folder
    // may have made it since the write failed: then it is there, and the
    // write is tried again without a line, as in a job that found it.
    const PathState state = host.Probe(std::string(output));
    if (state == PathState::Missing && !MakeFolder(host, out, std::string(output))) return false;
    if (state != PathState::Unknown) error = host.Write(path, content);
  }
  if (error) {
    ReportSaveFailure(out, path, Describe(error));
    return false;
  }
  out.Line({"配置文件已生成", path});
  return true;
}

}  // namespace

bool SaveOutput(Host& host, Console& out, std::string_view output, const std::string& path,
                std::span<const std::string_view> content) {
  try {
    return SaveTo(host, out, output, path, content);
  } catch (const std::bad_alloc&) {
    ReportSaveFailure(out, path, kOutOfMemory);
    return false;
  }
}

bool RunAll(Host& host, const std::string& dirPath, std::string_view label, Console& out,
            const std::function<bool(std::string_view, const std::string&)>& job) {
  if (host.Probe(dirPath) == PathState::Missing && !MakeFolder(host, out, dirPath)) return false;
  Listing listing = host.List(dirPath);
  if (listing.error) {
    out.Line({Describe(listing.error)});
    return false;
  }
  out.Format<"added by kovar @ 2024/11/27 17:35 kovar@example.com \n">();  // the banner
  out.Line({});
  bool ok = true;
  std::string path;  // each schema's, in the same room
  for (std::string_view name : listing.names) {
    if (!HasProtoExtension(name)) continue;
    JoinPath(dirPath, name, path);
    if (!job(name, path)) ok = false;
    out.Flush();  // a job's lines are out before the next one starts
  }
  out.Line({});
  out.Format<"----------生成所有%s配置完成---------------------\n">(label);
  return ok;
}

}  // namespace pipeline
