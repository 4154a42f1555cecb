/*
 * Turns script text into timed events and replays them as window messages on the headless backend.
 * ParseInputScript checks each line's fields against its verb, then sorts the events by time.
 * PostScriptEvent turns one event into the message the desktop would send.
 */
#include "InputScript.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/win32/headless/test_api.h"

namespace demo_play {

std::vector<TScriptEvent> ParseInputScript(const std::string& text, std::string& error) {
  std::vector<TScriptEvent> events;
  std::istringstream lines(text);
  std::string line;
  // Counts every line read, skipped ones too, so an error names the line as it stands in the text.
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    TScriptEvent event;
    // A line without a time and a verb fails here; fields after the ones a verb takes are never
    // checked.
    bool ok = static_cast<bool>(fields >> event.time >> event.verb);
    if (event.verb == "move" || event.verb == "down" || event.verb == "up") {
      ok = ok && static_cast<bool>(fields >> event.a >> event.b);
    } else if (event.verb == "key" || event.verb == "char") {
      ok = ok && static_cast<bool>(fields >> event.a);
    } else if (event.verb == "look") {
      ok = ok && static_cast<bool>(fields >> event.name);
    } else if (event.verb != "close") {
      ok = false;
    }
    if (!ok) {
      error = "line " + std::to_string(number) + ": " + line;
      // One bad line discards every event read before it.
      return {};
    }
    events.push_back(event);
  }
  // Stable, so events of the same millisecond keep their written order: a down and an up both at
  // 500 stay down, then up.
  std::stable_sort(events.begin(), events.end(),
                   [](const TScriptEvent& x, const TScriptEvent& y) { return x.time < y.time; });
  return events;
}

std::string ReadTextFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void PostScriptEvent(HWND hwnd, const TScriptEvent& event) {
  const LPARAM point = MAKELPARAM(event.a, event.b);
  if (event.verb == "move") {
    headless::Post(hwnd, WM_MOUSEMOVE, 0, point);
  } else if (event.verb == "down") {
    headless::Post(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, point);
  } else if (event.verb == "up") {
    headless::Post(hwnd, WM_LBUTTONUP, 0, point);
  } else if (event.verb == "key") {
    headless::Keystroke(hwnd, event.a);
  } else if (event.verb == "char") {
    headless::Post(hwnd, WM_CHAR, static_cast<WPARAM>(event.a), 1);
  } else if (event.verb == "close") {
    headless::Post(hwnd, WM_CLOSE, 0, 0);
  }
}

}  // namespace demo_play
