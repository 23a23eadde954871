// The engine the page runs in its worker: the three programs' own run functions with their report
// caught in memory, and the picture reader --colors uses, for showing the original. The worker
// (web/worker.js) lays the files out in its in-memory file system and calls these.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>

#include "app/quillpal_run.h"
#include "app/quillpix_run.h"
#include "app/quillview_run.h"
#include "convert/files.h"
#include "convert/report.h"
#include "image/colour.h"

namespace {

// The report of the last call; the worker copies it out before the next.
std::string lastReport;

// The picture quillpixReadPicture read last.
std::optional<quillpix::RgbaPicture> lastPicture;

// Runs `step` with a stream whose text becomes lastReport.
template <typename Step>
int captureReport(Step step) {
  char* text = nullptr;
  size_t size = 0;
  std::FILE* out = ::open_memstream(&text, &size);
  if (out == nullptr) {
    lastReport = quillpix::kNotEnoughMemory;
    return quillpix::kExitFailure;
  }
  const int status = step(out);
  std::fclose(out);
  lastReport.assign(text, size);
  std::free(text);
  return status;
}

}  // namespace

extern "C" {

// Runs program 0 (quillpix), 1 (quillview) or 2 (quillpal) on its arguments after its own name,
// in the current folder; returns its exit status, the report kept for quillpixReport().
EMSCRIPTEN_KEEPALIVE int quillpixRunProgram(int program, int argumentCount,
                                            const char* const* arguments) {
  const std::span<const char* const> list(arguments, static_cast<size_t>(argumentCount));
  return captureReport([&](std::FILE* out) {
    switch (program) {
      case 0:
        return quillpix::runQuillpix(list, out);
      case 1:
        return quillpix::runQuillview(list, out);
      case 2:
        return quillpix::runQuillpal(list, out);
    }
    std::fputs("Error: no such program.\n", out);
    return quillpix::kExitFailure;
  });
}

// The report of the last call, and its length in bytes.
EMSCRIPTEN_KEEPALIVE const char* quillpixReport() {
  return lastReport.data();
}
EMSCRIPTEN_KEEPALIVE size_t quillpixReportLength() {
  return lastReport.size();
}

// Reads the named PNG or BMP as --colors reads it. True when read; otherwise the report holds
// the program's error line.
EMSCRIPTEN_KEEPALIVE bool quillpixReadPicture(const char* fileName) {
  lastPicture.reset();
  return captureReport([&](std::FILE* out) {
           lastPicture = quillpix::readPictureFile(fileName, out);
           return lastPicture ? quillpix::kExitSuccess : quillpix::kExitFailure;
         }) == quillpix::kExitSuccess;
}

// The picture read last: its size and its RGBA bytes, top row first.
EMSCRIPTEN_KEEPALIVE uint32_t quillpixPictureWidth() {
  return lastPicture->width();
}
EMSCRIPTEN_KEEPALIVE uint32_t quillpixPictureHeight() {
  return lastPicture->height();
}
EMSCRIPTEN_KEEPALIVE const uint8_t* quillpixPicturePixels() {
  return lastPicture->row(0);
}

// Lets go of the picture and the report.
EMSCRIPTEN_KEEPALIVE void quillpixRelease() {
  lastPicture.reset();
  lastReport = std::string();
}

}  // extern "C"
