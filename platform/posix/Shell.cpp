// ShellExecuteW "open" for web links, and the debugger output.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/posix/Text.h"
#include "platform/posix/test_api.h"

// POSIX does not declare environ in a header; it is passed so xdg-open inherits this process's
// environment.
extern char** environ;

namespace platform_posix {
namespace {

std::mutex shellLock;
bool recordShell = false;
std::vector<platform_test::ShellCall> shellCalls;

std::mutex debugLock;
bool captureDebug = false;
std::vector<std::string> debugLines;

bool StartsWithIgnoringCase(const std::string& text, const char* prefix) {
  const std::size_t length = std::strlen(prefix);
  return text.size() >= length && EqualsIgnoringCase(std::string_view(text).substr(0, length), prefix);
}

// An http(s) URL with something after the scheme and no blanks or control
// characters: it goes to xdg-open as one argument, but a URL handler should
// never see text that a terminal or another program could misread.
bool IsWebLink(const std::string& url) {
  std::size_t rest;
  if (StartsWithIgnoringCase(url, "http://"))
    rest = 7;
  else if (StartsWithIgnoringCase(url, "https://"))
    rest = 8;
  else
    return false;
  if (url.size() == rest) return false;
  // The whole URL is checked, scheme included. Space counts as a blank, while bytes of 0x80 and
  // above pass, so UTF-8 text stays allowed.
  for (const char c : url)
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return false;
  return true;
}

// For the refusal line: outside text with its control characters masked.
std::string Printable(std::string text) {
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  return text;
}

bool Spawn(const std::string& url) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child reads standard input from /dev/null, so it never competes for this process's input.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  char program[] = "xdg-open";
  // argv needs non-const char*, so the URL is copied into a buffer the child's argument can point
  // at.
  std::string argument = url;
  char* argv[] = {program, argument.data(), nullptr};
  pid_t child = 0;
  const int failed = posix_spawnp(&child, program, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp reports failure by its return value, not errno, for example when xdg-open is not
  // on PATH.
  if (failed != 0) return false;
  // Reaped off the caller's thread: the caller never waits for the browser.
  std::thread([child] {
    int status = 0;
    // waitpid is retried on EINTR until the child is reaped, so no zombie process is left.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

void EmitDebug(const std::string& text) {
  {
    // The lock covers only the capture test and push; the stderr write happens after it is
    // released.
    std::lock_guard<std::mutex> hold(debugLock);
    if (captureDebug) {
      debugLines.push_back(text);
      return;
    }
  }
  // Output reaches stderr only when the variable is exactly "1".
  const char* flag = std::getenv("GAME_DEBUG_OUTPUT");
  if (flag != nullptr && std::strcmp(flag, "1") == 0) std::fputs(text.c_str(), stderr);
}

}  // namespace
}  // namespace platform_posix

using namespace platform_posix;

HINSTANCE ShellExecuteW(HWND, LPCWSTR operation, LPCWSTR file, LPCWSTR, LPCWSTR, INT) {
  const std::string verb = ToUtf8(operation);
  const std::string target = ToUtf8(file);
  // A null operation is accepted like "open", as the default verb.
  const bool accepted = (operation == nullptr || EqualsIgnoringCase(verb, "open")) && IsWebLink(target);
  bool record;
  {
    std::lock_guard<std::mutex> hold(shellLock);
    record = recordShell;
    // Refused calls are recorded too, with accepted false, so a test can see refusals.
    if (record) shellCalls.push_back({verb, target, accepted});
  }
  auto result = [](std::uintptr_t code) { return reinterpret_cast<HINSTANCE>(code); };
  if (!accepted) {
    EmitDebug("ShellExecuteW refused \"" + Printable(verb) + "\" of \"" + Printable(target) +
              "\": only http and https links are opened\n");
    return result(SE_ERR_ACCESSDENIED);
  }
  // While calls are being recorded, nothing is spawned, and accepted calls still report success.
  if (!record && !Spawn(target)) {
    EmitDebug("ShellExecuteW could not start xdg-open for \"" + Printable(target) + "\"\n");
    return result(SE_ERR_FNF);
  }
  // ShellExecute reports success with any value above 32, and 33 is the smallest such value.
  return result(33);
}

void OutputDebugStringW(LPCWSTR text) {
  if (text != nullptr) EmitDebug(ToUtf8(text));
}

void OutputDebugStringA(LPCSTR text) {
  if (text != nullptr) EmitDebug(text);
}

namespace platform_test {

void RecordShellCalls(bool on) {
  std::lock_guard<std::mutex> hold(platform_posix::shellLock);
  platform_posix::recordShell = on;
}

std::vector<ShellCall> TakeShellCalls() {
  std::lock_guard<std::mutex> hold(platform_posix::shellLock);
  // std::exchange hands over the list and leaves it empty for the next batch.
  return std::exchange(platform_posix::shellCalls, {});
}

void CaptureDebugOutput(bool on) {
  std::lock_guard<std::mutex> hold(platform_posix::debugLock);
  platform_posix::captureDebug = on;
}

std::vector<std::string> TakeDebugOutput() {
  std::lock_guard<std::mutex> hold(platform_posix::debugLock);
  return std::exchange(platform_posix::debugLines, {});
}

}  // namespace platform_test
