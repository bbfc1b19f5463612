// cube-watch, the program seen from outside for the scripts. show: waits for the window to
// show the cube (watch/watcher.h), saves and prints what it saw, and exits 0; else says so,
// and exits 1. resize: resizes the window through six shapes, 3 s or more apart, judging its
// picture before each resize and at the end: 0 if at each a frame came before two pictures in
// a row that were not (one may be caught half drawn); else 1, as when the program ended or
// stopped drawing; --png saves the last. Either
// exits 4 where it cannot save the picture. judge: a PNG's verdict. --probe EVERY: the frame
// probe, on descriptor 3.
#include <png.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "watch/judge.h"
#include "watch/process.h"
#include "watch/watcher.h"

namespace {

constexpr int kNotSaved = 4;  // exit status

int usage() {
  std::fprintf(stderr,
               "usage: cube-watch show [--png FILE] [--probe EVERY] -- PROGRAM [ARGUMENT...]\n"
               "       cube-watch resize SECONDS [--png FILE] [--probe EVERY] -- PROGRAM [ARGUMENT...]\n"
               "       cube-watch judge FILE\n");
  return 2;
}

// Saves the picture where asked, if there is one; false, having said why, if it could not.
bool saved(const watch::Picture& p, const std::string& path) {
  if (path.empty() || p.empty()) {
    return true;
  }
  const std::vector<png_byte> bytes = watch::toBytes(p);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(p.width);
  image.height = static_cast<png_uint_32>(p.height);
  image.format = PNG_FORMAT_RGB;
  if (png_image_write_to_file(&image, path.c_str(), 0, bytes.data(), 0, nullptr) != 0) {
    return true;
  }
  std::fprintf(stderr, "cube-watch could not write the window's picture to %s: %s\n", path.c_str(), image.message);
  return false;
}

watch::Picture loadPng(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
    return {};
  }
  image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> bytes(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr) == 0) {
    return {};
  }
  return watch::fromBytes(int(image.width), int(image.height), bytes.data(), 3, false);
}

// The program on $DISPLAY, a connection to see it through, and the watcher's patience.
struct Watched {
  explicit Watched(const watch::Launch& launch)
      : display(std::getenv("DISPLAY") != nullptr ? std::getenv("DISPLAY") : ""),
        screen(display),
        program(launch, display),
        watcher(screen, program) {}

  // Its window once it shows a frame, or 0, having said why.
  Window window() {
    const Window found = screen.x() != nullptr ? watcher.awaitWindow() : 0;
    if (found == 0) {
      std::fprintf(stderr, "no \"3D CUBE\" window of its own showed a frame on \"%s\": %s\n", display.c_str(),
                   screen.x() == nullptr ? "cannot open that X display" : watcher.why().c_str());
    }
    return found;
  }

  std::string display;
  watch::Screen screen;
  watch::Program program;
  watch::Watcher watcher;
};

// What a wait found: whether it shows the cube (well, where asked), in words.
std::pair<bool, std::string> verdict(const watch::Picture& picture, const watch::Watcher& watcher, bool well,
                                     const std::string& png) {
  if (picture.empty()) {
    return {false, watcher.why()};
  }
  const watch::Judgement judgement = watch::judge(picture);
  if (well ? judgement.showsCube() : judgement.problem.empty()) {
    return {true, judgement.summary()};
  }
  return {false, judgement.summary() + ": " + judgement.problem + (png.empty() ? "" : " (in " + png + ")")};
}

int show(Watched& watched, Window window, const std::string& png) {
  const watch::Picture picture = watched.watcher.cube(window);
  if (!saved(picture, png)) {
    return kNotSaved;
  }
  const auto [shown, said] = verdict(picture, watched.watcher, true, png);
  std::fprintf(shown ? stdout : stderr, "%s%s\n", shown ? "" : "the window did not show the cube: ", said.c_str());
  return shown ? 0 : 1;
}

int resize(Watched& watched, Window window, int seconds, const std::string& png) {
  const std::vector<std::array<unsigned, 2>> sizes{{640, 480},  {1, 1},      {300, 300},
                                                   {1024, 200}, {200, 1024}, {800, 600}};
  const auto start = std::chrono::steady_clock::now();
  for (std::size_t next = 0;; ++next) {
    // 3 s at each size; then a picture there must be a frame (one drawn over the last is not).
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const auto picture = watched.watcher.judged(window, [](const watch::Judgement& j) { return j.problem.empty(); });
    if (!saved(picture, png)) {
      return kNotSaved;
    }
    const auto [shown, said] = verdict(picture, watched.watcher, false, png);
    const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
    if (!shown || elapsed.count() >= seconds) {
      const std::string at = " at " + std::to_string(picture.width) + " x " + std::to_string(picture.height);
      std::printf("after %ld s of resizes, its window%s %s the cube: %s\n", long(elapsed.count()),
                  picture.empty() ? "" : at.c_str(), shown ? "shows" : "does not show", said.c_str());
      return shown ? 0 : 1;
    }
    XResizeWindow(watched.screen.x(), window, sizes[next % sizes.size()][0], sizes[next % sizes.size()][1]);
    XFlush(watched.screen.x());
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 2 && args[0] == "judge") {
    const watch::Picture picture = loadPng(args[1]);
    const watch::Judgement judgement = watch::judge(picture);
    std::printf("%s%s\n", picture.empty() ? "not a PNG picture: " : "", judgement.summary().c_str());
    if (!judgement.problem.empty()) {
      std::printf("it cannot be the cube: %s\n", judgement.problem.c_str());
    }
    return judgement.showsCube() ? 0 : 1;
  }
  std::string png;
  watch::Launch launch;
  std::size_t i = 1;
  const int seconds = args.size() > 1 && args[0] == "resize" ? std::atoi(args[i++].c_str()) : 0;
  for (; i < args.size() && args[i] != "--"; ++i) {
    if (args[i] == "--png" && i + 1 < args.size()) {
      png = args[++i];
    } else if (args[i] == "--probe" && i + 1 < args.size() && std::atol(args[i + 1].c_str()) > 0) {
      watch::addProbe(launch, 3, std::atol(args[++i].c_str()));
    } else {
      return usage();
    }
  }
  launch.argv.assign(args.begin() + std::ptrdiff_t(std::min(i + 1, args.size())), args.end());
  if (launch.argv.empty() || (args[0] != "show" && args[0] != "resize") || (args[0] == "resize" && seconds < 1)) {
    return usage();
  }
  Watched watched(launch);
  const Window window = watched.window();
  if (window == 0) {
    return 1;
  }
  return args[0] == "show" ? show(watched, window, png) : resize(watched, window, seconds, png);
}
