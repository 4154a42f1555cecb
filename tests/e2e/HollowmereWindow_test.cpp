// The game executable on a private X server: it opens a 1024x768 window
// titled "Hollowmere" that shows the title screen, the close box brings up
// the quit question and the game keeps running, SIGTERM ends it through the
// normal shutdown without asking, and its log starts with the product line.
#include "tests/common/XvfbServer.h"

#include "tests/common/ExpectedImage.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using sdltest::XvfbServer;

std::string RunCommand(const std::string& command) {
  std::string output;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
    pclose(pipe);
  }
  return output;
}

int Field(const std::string& text, const std::string& name) {
  const size_t at = text.find(name);
  return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + name.size());
}

class HollowmereWindow : public ::testing::Test {
 protected:
  virtual int ScreenWidth() const { return 1024; }
  virtual int ScreenHeight() const { return 768; }
  void SetUp() override {
    if (!XvfbServer::Available() || RunCommand("command -v xwininfo").empty()) GTEST_SKIP() << "Xvfb or xwininfo missing";
    // A first start is full screen: on a screen of the game's own size the
    // window and its picture are the game's 1024x768.
    ASSERT_TRUE(mServer.Start(ScreenWidth(), ScreenHeight())) << mServer.error();
    char pattern[] = "/tmp/hollowmere_e2e_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    mHome = pattern;
    fs::create_directories(mHome + "/run");
  }
  void TearDown() override {
    if (mPid > 0) {
      kill(mPid, SIGKILL);
      waitpid(mPid, nullptr, 0);
    }
    if (!mHome.empty()) fs::remove_all(mHome);
  }

  void StartGame() {
    const std::string binary = fs::read_symlink("/proc/self/exe").parent_path() / "hollowmere";
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry = *e;
      for (const char* drop : {"HOME=", "XDG_", "SDL_VIDEODRIVER=", "SDL_RENDER_DRIVER=", "TMPDIR=", "ASAN_OPTIONS="}) {
        if (entry.rfind(drop, 0) == 0) goto skip;
      }
      env.push_back(entry);
    skip:;
    }
    env.push_back("HOME=" + mHome);
    env.push_back("XDG_RUNTIME_DIR=" + mHome + "/run");
    env.push_back("SDL_VIDEODRIVER=x11");
    // The software renderer: GL would load Mesa's JIT into the sanitized run.
    env.push_back("SDL_RENDER_DRIVER=software");
    // No leak report at exit: SDL unloads the X libraries it opened itself
    // before the report, so what they keep has no stack to match the
    // suppressions with. Our own code's leaks are checked by the headless
    // tests; memory errors still end this run.
    env.push_back("ASAN_OPTIONS=detect_leaks=0");
    std::vector<char*> envp;
    for (std::string& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(binary.c_str()), nullptr};
    ASSERT_EQ(posix_spawn(&mPid, binary.c_str(), nullptr, nullptr, argv, envp.data()), 0);
  }

  // xwininfo's report of the window titled "Hollowmere", once it is mapped.
  std::string WaitForWindow() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      const std::string info = RunCommand("xwininfo -display " + mServer.display() + " -name Hollowmere 2>/dev/null");
      if (info.find("IsViewable") != std::string::npos) return info;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return {};
  }

  // The exit status, or -1 when the process is still running at the deadline.
  int WaitForExit(int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (waitpid(mPid, &status, WNOHANG) == mPid) {
        mPid = -1;
        return status;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return -1;
  }

  XvfbServer mServer;
  std::string mHome;
  pid_t mPid = -1;
};

TEST_F(HollowmereWindow, OpensTheTitleScreenAndClosesOnSigterm) {
  StartGame();
  const std::string info = WaitForWindow();
  ASSERT_FALSE(info.empty()) << "no window titled Hollowmere appeared; the server on " << mServer.display()
                             << " answers: "
                             << RunCommand("xdpyinfo -display " + mServer.display() + " 2>&1 | head -3");
  EXPECT_NE(info.find("\"Hollowmere\""), std::string::npos) << info;
  EXPECT_EQ(Field(info, "Width: "), 1024) << info;
  EXPECT_EQ(Field(info, "Height: "), 768) << info;

  // The title screen's picture once a frame has been presented (the moon at
  // (780, 170)); on a loaded machine the first frame may come a while after
  // the window maps.
  const unsigned long id = std::strtoul(info.c_str() + info.find("Window id: ") + 11, nullptr, 16);
  Display* display = XOpenDisplay(mServer.display().c_str());
  ASSERT_NE(display, nullptr);
  unsigned long moon = 0;
  const auto near = [](unsigned long pixel, int shift, int value) {
    return std::abs(static_cast<int>((pixel >> shift) & 0xff) - value) <= 3;
  };
  const auto isMoon = [&near](unsigned long pixel) {
    return near(pixel, 16, 235) && near(pixel, 8, 232) && near(pixel, 0, 210);
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!isMoon(moon) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    XImage* image = XGetImage(display, id, 780, 170, 1, 1, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    moon = XGetPixel(image, 0, 0) & 0xFFFFFF;
    XDestroyImage(image);
  }
  EXPECT_TRUE(isMoon(moon)) << std::hex << moon;

  // The close box (the window manager's delete request): the quit question
  // covers the band of its answers, and the game goes on.
  const auto band = [&] {
    XImage* image = XGetImage(display, id, 312, 380, 400, 50, AllPlanes, ZPixmap);
    std::vector<unsigned long> pixels;
    if (image == nullptr) return pixels;
    for (int y = 0; y < 50; ++y)
      for (int x = 0; x < 400; ++x) pixels.push_back(XGetPixel(image, x, y));
    XDestroyImage(image);
    return pixels;
  };
  const std::vector<unsigned long> before = band();
  XEvent close{};
  close.xclient.type = ClientMessage;
  close.xclient.window = id;
  close.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  close.xclient.format = 32;
  close.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  close.xclient.data.l[1] = CurrentTime;
  ASSERT_NE(XSendEvent(display, id, False, NoEventMask, &close), 0);
  XFlush(display);
  bool asked = false;
  const auto askDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!asked && std::chrono::steady_clock::now() < askDeadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    asked = band() != before;
  }
  XCloseDisplay(display);
  EXPECT_TRUE(asked) << "the close box showed no question";
  EXPECT_EQ(waitpid(mPid, nullptr, WNOHANG), 0) << "the close box ended the game";

  ASSERT_EQ(kill(mPid, SIGTERM), 0);
  const int status = WaitForExit(30);
  ASSERT_NE(status, -1) << "SIGTERM did not end the game";
  EXPECT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);

  std::ifstream log(mHome + "/.local/share/Lanternworks/Hollowmere/logfile.txt", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text.rfind("Hollowmere, version ", 0), 0u) << text;
}

// On a 1280x1024x24 screen the first start is full screen and letterboxed:
// the menu's picture, scaled to the screen's width and centred, shrunk to a
// quarter of the game's size, matches the headless read-back of the demo's
// play test (tests/game/demo/expected/menu.png).
class HollowmereMenuScreenshot : public HollowmereWindow {
 protected:
  int ScreenWidth() const override { return 1280; }
  int ScreenHeight() const override { return 1024; }
};

TEST_F(HollowmereMenuScreenshot, MatchesTheHeadlessPicture) {
  StartGame();
  const std::string info = WaitForWindow();
  ASSERT_FALSE(info.empty()) << "no window titled Hollowmere appeared";
  const int width = Field(info, "Width: ");
  const int height = Field(info, "Height: ");
  // The game's 1024x768 scaled by a whole number of fifths or quarters.
  const int block = std::min(width * 4 / 1024, height * 4 / 768);
  ASSERT_GE(block, 4) << info;
  const int left = (width - 256 * block) / 2;
  const int top = (height - 192 * block) / 2;
  const unsigned long id = std::strtoul(info.c_str() + info.find("Window id: ") + 11, nullptr, 16);
  Display* display = XOpenDisplay(mServer.display().c_str());
  ASSERT_NE(display, nullptr);

  constexpr int kStray = 256 * 192 / 50;
  demo_play::TPicture expected;
  ASSERT_TRUE(demo_play::ReadPicture(std::string(HM_DEMO_EXPECTED_DIR) + "/menu.png", expected));
  // The first presented frames may come a while after the window maps.
  demo_play::TPicture actual;
  int different = -1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    XImage* image = XGetImage(display, id, left, top, 256 * block, 192 * block, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(256 * 192 * block * block));
    for (int y = 0; y < 192 * block; ++y)
      for (int x = 0; x < 256 * block; ++x)
        pixels[static_cast<std::size_t>(y * 256 * block + x)] = 0xff000000u | (XGetPixel(image, x, y) & 0xffffff);
    XDestroyImage(image);
    actual = demo_play::ShrinkBy(pixels, 256 * block, 192 * block, block);
    // The scaled text's edges fall on other pixels than the headless
    // picture's: a channel may differ by 24 after the shrink, and two pixels
    // in a hundred (the letters' edges) by more.
    different = demo_play::CountDifferent(expected, actual, 24);
    if (different <= kStray) break;
    // Polled until the picture matches or the bound passes.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  XCloseDisplay(display);
  EXPECT_LE(different, kStray);
  if (different > kStray) demo_play::WritePicture(std::string(HM_DEMO_EXPECTED_DIR) + "/menu_screenshot.actual.png", actual);
}

}  // namespace

