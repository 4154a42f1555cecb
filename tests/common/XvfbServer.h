// A private X server for one test process: starts Xvfb on a display number it
// picks itself (-displayfd, listening on its abstract socket alone, so
// parallel tests never collide), points DISPLAY at it and stops it again on
// destruction.
#pragma once

#include <string>
#include <sys/types.h>

namespace sdltest {

class XvfbServer {
 public:
  // False when no Xvfb binary is installed.
  static bool Available();

  XvfbServer() = default;
  ~XvfbServer();
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  // Starts the server with one screen of the given size and sets DISPLAY.
  // Answers false, with the reason in error(), when it did not come up.
  bool Start(int width, int height);
  const std::string& display() const { return mDisplay; }
  const std::string& error() const { return mError; }
  pid_t pid() const { return mPid; }

 private:
  pid_t mPid = -1;
  std::string mDisplay;
  std::string mError;
};

}  // namespace sdltest
