// gtest first: Xlib defines macros (None, Bool) that clash with its names.
#include <gtest/gtest.h>
// clang-format off
#include <GL/glx.h>
#include <X11/Xutil.h>
// clang-format on
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "watch/judge.h"
#include "watch/process.h"
#include "watch/watcher.h"

namespace {

using watch::Args;
using watch::Picture;

// Tall enough to see a window of the largest side the program accepts whole at (100, 100).
constexpr const char* kScreen = "1280x16600";

// The real program on a private desktop, seen from outside through its X server. Each wait
// for its window or pictures is the watcher's (watch/watcher.h): it goes on while it draws.
class ProgramWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    desktop_ = std::make_unique<watch::Desktop>(CUBE_DESKTOP, desktopKind(), kScreen);
    if (!desktop_->unavailable().empty()) {  // a line for scripts/test to repeat
      GTEST_SKIP() << "SKIPPED the " << desktopKind() << " desktop: " << desktop_->unavailable();
    }
    // The program started next shows on this desktop too.
    setenv("XAUTHORITY", desktop_->authority().c_str(), 1);
    screen_ = std::make_unique<watch::Screen>(desktop_->display());
    ASSERT_NE(screen_->x(), nullptr) << "no " << desktopKind() << " desktop on \"" << desktop_->display() << "\"";
  }

  void TearDown() override { stopProgram(); }
  virtual std::string desktopKind() const { return "bare"; }
  void start(Args options, const char* program = CUBE_EXECUTABLE) {
    stopProgram();
    watch::Launch launch;
    launch.argv = std::move(options);
    launch.argv.insert(launch.argv.begin(), program);
    cube_ = std::make_unique<watch::Program>(launch, desktop_->display());
    watcher_ = std::make_unique<watch::Watcher>(*screen_, *cube_);
  }
  void stopProgram() {
    alarm(0);  // ends any bound() on its waits
    watcher_.reset();
    cube_.reset();
  }
  Display* x() const { return screen_->x(); }

  // The program's window once it shows a frame; else 0, and a failure.
  Window cubeWindow() {
    const Window window = watcher_->awaitWindow();
    if (window == 0) {
      ADD_FAILURE() << "no frame in a window titled \"3D CUBE\": " << watcher_->why();
    }
    return window;
  }
  static bool any(const Picture&) { return true; }
  // Whether the watcher's last wait failed for a reason that starts so.
  static ::testing::AssertionResult saidWhy(const watch::Watcher& watcher, const std::string& reason) {
    return watcher.why().rfind(reason, 0) == 0
               ? ::testing::AssertionSuccess()
               : ::testing::AssertionFailure() << "not \"" << reason << "...\" but: " << watcher.why();
  }

  std::unique_ptr<watch::Desktop> desktop_;
  std::unique_ptr<watch::Screen> screen_;
  std::unique_ptr<watch::Program> cube_;
  std::unique_ptr<watch::Watcher> watcher_;
};

// GLUT's default size, or a usable one from -geometry: the program's guard takes a size with
// either side below 1 or past 16,384 back to it.
TEST_F(ProgramWindow, OpensOneWindowAtItsPlaceSizedByGlutOrItsDefault) {
  const std::vector<std::pair<Args, std::array<int, 2>>> cases{{{}, {300, 300}},
                                                               {{"-geometry", "640x480"}, {640, 480}},
                                                               {{"-geometry", "+5+5"}, {300, 300}},
                                                               {{"-geometry", "garbage"}, {300, 300}},
                                                               {{"-geometry", "0x0"}, {300, 300}},
                                                               {{"-geometry", "0x300"}, {300, 300}},
                                                               {{"-geometry", "300x0"}, {300, 300}},
                                                               {{"-geometry", "1x16384"}, {1, 16384}},
                                                               {{"-geometry", "16385x480"}, {300, 300}},
                                                               {{"-geometry", "480x16385"}, {300, 300}}};
  for (const auto& [options, size] : cases) {
    SCOPED_TRACE(options.empty() ? "no options" : options.back());
    start(options);
    const Window window = cubeWindow();
    ASSERT_NE(window, 0u);
    EXPECT_EQ(screen_->windowsTitled("3D CUBE", cube_->pid()).size(), 1u);
    const XWindowAttributes a = screen_->attributesOf(window);
    EXPECT_EQ((std::array{a.x, a.y, a.width, a.height}), (std::array{100, 100, size[0], size[1]}));
    EXPECT_TRUE(cube_->running()) << cube_->standardError();
  }
}

// After 200 resizes through extreme shapes, the picture fits the final 400 x 300 window.
TEST_F(ProgramWindow, FitsThePictureAfterAResizeStorm) {
  start({});
  const Window window = cubeWindow();
  ASSERT_NE(window, 0u);
  const std::vector<std::array<unsigned, 2>> sizes{{1, 1}, {4096, 4096}, {1, 600}, {600, 1}, {300, 300}, {1200, 90}};
  for (std::size_t i = 0; i < 200; ++i) {
    XResizeWindow(x(), window, sizes[i % sizes.size()][0], sizes[i % sizes.size()][1]);
    XFlush(x());
    std::this_thread::sleep_for(std::chrono::milliseconds(10));  // paces the storm; the program may lag behind it
  }
  XResizeWindow(x(), window, 400, 300);
  XSync(x(), False);
  // Wait for a frame drawn for this size: some drawn for sizes before may come first; a
  // program that has lost the window's size shows nothing else.
  const Picture fitted = watcher_->judged(
      window, [](const watch::Judgement& judgement) { return judgement.problem.empty(); }, 10);
  ASSERT_FALSE(fitted.empty()) << watcher_->why();
  EXPECT_EQ((std::array{fitted.width, fitted.height}), (std::array{400, 300}));
  EXPECT_EQ(watch::judge(fitted).problem, "") << watch::judge(fitted).summary();
}

// Once turned to show three faces, each stands where a solid cube has it: two faces'
// colours swapped show them in mirrored order.
TEST_F(ProgramWindow, TurnsToShowThreeFacesAsTheSolidCubeDoes) {
  start({});
  const Window window = cubeWindow();
  ASSERT_NE(window, 0u);
  const Picture three = watcher_->cube(window);
  ASSERT_FALSE(three.empty()) << watcher_->why();
  EXPECT_EQ(watch::judge(three).problem, "") << watch::judge(three).summary();
  EXPECT_EQ(watch::judge(three).faces, 3) << watch::judge(three).summary();
}

// A bound of the test's own on the next wait that must give up, should the watcher never do
// so: past it, the test says so and ends its process, with its program and desktop. Long past
// such a wait that gives up as it should (20 pictures, or 3 s without progress); the next
// bound(), or stopProgram(), cancels it.
constexpr unsigned kOverdue = 300;  // s
char overdue[512];
void bound(const char* waitingFor) {
  std::snprintf(overdue, sizeof overdue,
                "FAILED WatcherGivesUp.%s: the watcher waited %u s for %s, and never gave up\n",
                ::testing::UnitTest::GetInstance()->current_test_info()->name(), kOverdue, waitingFor);
  signal(SIGALRM, [](int) {
    (void)!write(STDERR_FILENO, overdue, std::strlen(overdue));
    _exit(1);
  });
  alarm(kOverdue);
}

// Each way a wait must fail, shown with the program on a display it cannot open, and with
// programs that misbehave so (tests/misbehaving.cpp): the watcher gives up by its own bound
// and says why; 3 s where it waits on stillness, 20 pictures where it counts them.
class WatcherGivesUp : public ProgramWindow {
 protected:
  static constexpr std::chrono::seconds kHurried{3};
  static constexpr long kFewPictures = 20;
  // A watcher of the program that gives up `still` after its last progress, counted from now.
  watch::Watcher watching(std::chrono::seconds still = kHurried, long mostPictures = kFewPictures) const {
    return watch::Watcher(*screen_, *cube_, still, mostPictures);
  }
  static bool never(const Picture&) { return false; }
};

// GLUT ends the program there, as it starts.
TEST_F(WatcherGivesUp, WhenTheProgramEndsBeforeItsWindowShows) {
  start({"-display", ":999"});
  bound("a frame in the window of a program that ended");
  watcher_->awaitWindow();
  EXPECT_TRUE(saidWhy(*watcher_, "the program ended (exited with status "));
}

TEST_F(WatcherGivesUp, WhenItsWindowNeverShowsAFrame) {
  start({"black"}, CUBE_MISBEHAVING);
  watch::Watcher watcher = watching();
  bound("a frame in a window that stays black");
  EXPECT_EQ(watcher.awaitWindow(), 0u);
  EXPECT_TRUE(saidWhy(watcher, "no progress for 3 s before its window showed a frame"));
}

TEST_F(WatcherGivesUp, WhenItsWindowStopsChangingOrCannotBeRead) {
  start({"still"}, CUBE_MISBEHAVING);
  const Window window = cubeWindow();
  ASSERT_NE(window, 0u);
  watch::Watcher still = watching();  // from its first frame on
  bound("a new picture in a window that stopped changing");
  EXPECT_TRUE(still.until(window, never).empty());
  EXPECT_TRUE(saidWhy(still, "no progress for 3 s while its window was watched"));
  watch::Watcher blind = watching();  // no window: each capture empty
  bound("a picture of no window");
  blind.until(0, any, screen_->capture(window));
  EXPECT_TRUE(saidWhy(blind, "no progress for 3 s while its window was watched"));
}

// Where no picture can be a frame: each new one is progress, so a watcher whose patience is the
// time 30 took (whole seconds, 3 s at least) goes on past twice that and 100 more; judged() gives back the
// third of three refused pictures, each judged once; until() gives up after its 20 new
// pictures, each looked at once, and once the program has ended, here by the test's signal.
TEST_F(WatcherGivesUp, WhenNoPictureIsWantedOrItEnds) {
  using Clock = std::chrono::steady_clock;
  start({"flat"}, CUBE_MISBEHAVING);
  const Window window = cubeWindow();
  ASSERT_NE(window, 0u);
  long seen = 0;
  const auto begun = Clock::now();
  ASSERT_FALSE(watcher_->until(window, [&seen](const Picture&) { return ++seen == 30; }).empty()) << watcher_->why();
  const auto pace = std::max(kHurried, std::chrono::ceil<std::chrono::seconds>(Clock::now() - begun));
  watch::Watcher busy = watching(pace, watch::kMostPictures);
  const auto twice = Clock::now() + 2 * pace;
  EXPECT_FALSE(busy.until(window, [&](const Picture&) { return ++seen > 130 && Clock::now() > twice; }).empty())
      << busy.why();
  watch::Watcher watcher = watching(watch::kStill);
  int judged = 0;
  const auto counted = [&judged](const watch::Judgement&) { return ++judged > 3; };  // a fourth: too late
  bound("the third picture that cannot be a frame");
  EXPECT_FALSE(watcher.judged(window, counted, 3).empty()) << watcher.why();
  EXPECT_EQ(judged, 3);
  int looked = 0;
  bound("a wanted picture, where none is");
  EXPECT_TRUE(watcher.until(window, [&looked](const Picture&) { return ++looked > kFewPictures; }).empty());
  EXPECT_EQ(looked, kFewPictures);
  EXPECT_EQ(watcher.why(), "20 new pictures, none of them the one waited for");
  const pid_t pid = cube_->pid();
  bound("a new picture from a program it ended");
  watcher.until(window, [pid](const Picture&) {
    kill(pid, SIGTERM);
    return false;
  });
  EXPECT_TRUE(saidWhy(watcher, "the program ended (killed by signal 15, Terminated) while its window was watched"));
}

// A desktop whose commands are missing here is skipped, saying why, every time: with bash alone
// on PATH (a folder of the build tree), each kind, ten times.
TEST(DesktopThatCannotRun, SaysWhyEveryTime) {
  std::string folder = std::filesystem::current_path().string() + "/bash-alone.XXXXXX";
  ASSERT_NE(mkdtemp(folder.data()), nullptr);
  ASSERT_EQ(symlink(CUBE_BASH, (folder + "/bash").c_str()), 0);
  for (int i = 0; i < 10; ++i) {
    for (const std::string kind : {"bare", "depth16", "depth30", "openbox", "weston"}) {
      const watch::Desktop desktop(CUBE_DESKTOP, kind, kScreen, {"PATH=" + folder});
      EXPECT_EQ(desktop.unavailable().rfind(kind + " needs ", 0), 0u)
          << kind << " said \"" << desktop.unavailable() << '"';
    }
  }
  std::filesystem::remove_all(folder);
}

// A desktop people run the program on, and how the test closes the window there.
struct DesktopKind {
  const char* name;
  bool managed;    // a window manager or compositor frames and places windows by its policy
  bool ewmhClose;  // asked of its manager, as a taskbar asks; else WM_DELETE_WINDOW, as a manager sends it
};
void PrintTo(const DesktopKind& desktop, std::ostream* out) { *out << desktop.name; }

class OnDesktop : public ProgramWindow, public ::testing::WithParamInterface<DesktopKind> {
 protected:
  std::string desktopKind() const override { return GetParam().name; }
};

// One window in a visual with the depth buffer a solid cube needs, showing a frame of it
// as that visual stores it, turning; where the program asked; named as its desktop entry
// names it; and closing it ends the program with status 0.
TEST_P(OnDesktop, ShowsTheCubeWhereAskedUntilClosed) {
  start({});
  const Window window = cubeWindow();
  ASSERT_NE(window, 0u);
  EXPECT_EQ(screen_->windowsTitled("3D CUBE", cube_->pid()).size(), 1u);
  // The visual GLUT chose: RGBA, single-buffered, with a depth buffer.
  XVisualInfo wanted{};
  wanted.visualid = XVisualIDFromVisual(screen_->attributesOf(window).visual);
  int count = 0;
  const std::unique_ptr<XVisualInfo, int (*)(void*)> visual(XGetVisualInfo(x(), VisualIDMask, &wanted, &count), XFree);
  ASSERT_NE(visual, nullptr);
  std::array<int, 3> config{};  // RGBA, double-buffered, depth bits
  glXGetConfig(x(), visual.get(), GLX_RGBA, &config[0]);
  glXGetConfig(x(), visual.get(), GLX_DOUBLEBUFFER, &config[1]);
  glXGetConfig(x(), visual.get(), GLX_DEPTH_SIZE, &config[2]);
  EXPECT_EQ((std::array{config[0], config[1]}), (std::array{1, 0}));
  EXPECT_GE(config[2], 16);
  const Picture before = screen_->capture(window);
  ASSERT_EQ(before.pixels.size(), 300u * 300u);
  EXPECT_EQ(watch::judge(before).problem, "") << watch::judge(before).summary();
  EXPECT_FALSE(watcher_->until(window, any, before).empty()) << watcher_->why();  // turning
  // Where it asked: what a manager reads to place its frame by its policy; else its place.
  if (GetParam().managed) {
    XSizeHints hints{};
    long supplied = 0;
    ASSERT_NE(XGetWMNormalHints(x(), window, &hints, &supplied), 0);
    EXPECT_NE(hints.flags & (USPosition | PPosition), 0);
    EXPECT_EQ((std::array{hints.x, hints.y}), (std::array{100, 100}));
  } else {
    EXPECT_EQ((std::array{screen_->attributesOf(window).x, screen_->attributesOf(window).y}), (std::array{100, 100}));
  }
  // The class a shell matches to the installed entry's StartupWMClass; the instance, the
  // program's name as started.
  std::ifstream entry(CUBE_DESKTOP_ENTRY);
  std::string line;
  while (std::getline(entry, line) && line.rfind("StartupWMClass=", 0) != 0) {
  }
  XClassHint hint{};
  ASSERT_NE(XGetClassHint(x(), window, &hint), 0) << "no WM_CLASS";
  EXPECT_EQ(std::string(hint.res_name), std::strrchr(CUBE_EXECUTABLE, '/') + 1);
  EXPECT_EQ("StartupWMClass=" + std::string(hint.res_class), line);
  XFree(hint.res_name);
  XFree(hint.res_class);
  XEvent close{};
  close.xclient.type = ClientMessage;
  close.xclient.window = window;
  close.xclient.format = 32;
  if (GetParam().ewmhClose) {  // the manager then sends the window WM_DELETE_WINDOW
    close.xclient.message_type = XInternAtom(x(), "_NET_CLOSE_WINDOW", False);
    close.xclient.data.l[0] = CurrentTime;
    close.xclient.data.l[1] = 2;  // from a pager or taskbar
    XSendEvent(x(), DefaultRootWindow(x()), False, SubstructureRedirectMask | SubstructureNotifyMask, &close);
  } else {
    close.xclient.message_type = XInternAtom(x(), "WM_PROTOCOLS", False);
    close.xclient.data.l[0] = static_cast<long>(XInternAtom(x(), "WM_DELETE_WINDOW", False));
    close.xclient.data.l[1] = CurrentTime;
    XSendEvent(x(), window, False, NoEventMask, &close);
  }
  XFlush(x());
  const int status = cube_->ending();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status << "; it said:\n"
                                                             << cube_->standardError();
}

// Bare X servers of depth 24, 16 (as VNC and remote desktops) and 30 (deep colour); then
// the managed ones, openbox, and weston through Xwayland.
constexpr DesktopKind kDesktops[]{{"bare", false, false},
                                  {"depth16", false, false},
                                  {"depth30", false, false},
                                  {"openbox", true, true},
                                  {"weston", true, false}};
INSTANTIATE_TEST_SUITE_P(Desktops, OnDesktop, ::testing::ValuesIn(kDesktops),
                         [](const auto& desktop) { return std::string(desktop.param.name); });

}  // namespace
