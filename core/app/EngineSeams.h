// Stand-ins for the engine subsystems that start-up, the frame and shutdown
// call before those subsystems exist: each is the least that lets every step
// run in its specified order, named for the real class or function, and is
// replaced by the real one when it lands. Each records its step by name
// (StepRecorder.h) so that the order can be checked.
//
// Seam and the start-up / frame / shutdown step it stands for:
// - TInputEvent: the window system's input event record (shell fills type,
//   code, x, y, modifiers).
// - TWindowScript: the GUI script; its construction is application
//   initialisation step "create the GUI script" (GUI Lua functions, embedded
//   GUI library); RunString stands for running Lua in it ("kDeviceWidth ...").
// - TScreen: the screen window that ApplyDisplaySettings creates once.
// - TWindowManager: first core object; RegisterBindings (initialisation,
//   after the GUI script); Update and Render (the frame: platform task list
//   phase 0, queued messages, deferred deletions / task lists phase 1,
//   renderer begin, modal stack, overlays, renderer end which presents);
//   its deletion is teardown step "delete the window manager".
// - TStringTable: second core object; Load ("strings.xml") and ParseXml
//   (the "string*.xml" files of the user and common folders).
// - TFontManager: the platform's base; ScanFontDirectory (initialisation,
//   after the string tables).
// - TTextDrawContext: made by the display set-up, deleted by the teardown.
// - TTextEditService: the stateless service object of the text-edit widget
//   (host creation step 6, shutdown step 2).
// - TOlvexLib / CreateOlvexLib: the distributor stub (host creation's last
//   step, first deletion of the host shutdown).
// - InitImageFormats / ClearImageFormats: the JPEG-2000 library's format
//   table (initialisation step 1, teardown step 12).
//
// Main thread only, like the steps they stand for.
#pragma once

#include <atomic>
#include <string>

#include "core/foundation/TString.h"
#include "core/render/TRenderView.h"
#include "platform/d3d9.h"
#include "platform/win32.h"

namespace VK50 {

struct TInputEvent {
  int type = 0;
  int code = 0;
  int x = 0;
  int y = 0;
  int modifiers = 0;  // shift 1, control 2, alt 4
  TString text;
};

class TWindowScript {
 public:
  TWindowScript();
  ~TWindowScript();
  // Runs a string of Lua in the GUI script.
  void RunString(const TString& lua);
  void SetStringsLoaded(bool loaded) { mStringsLoaded = loaded; }
  bool AreStringsLoaded() const { return mStringsLoaded; }

 private:
  bool mStringsLoaded = false;
};

class TScreen {};

class TWindowManager {
 public:
  TWindowManager();
  // Deletes the GUI script and the screen.
  ~TWindowManager();
  TWindowManager(const TWindowManager&) = delete;
  TWindowManager& operator=(const TWindowManager&) = delete;

  // Takes ownership of the GUI script.
  void RegisterBindings(TWindowScript* script);
  TWindowScript* GetScript() const { return mScript; }
  // Takes ownership of the screen window.
  void SetScreen(TScreen* screen);
  TScreen* GetScreen() const { return mScreen; }
  void Update();
  void Render();

 private:
  TWindowScript* mScript = nullptr;
  TScreen* mScreen = nullptr;
};

class TStringTable {
 public:
  TStringTable();
  ~TStringTable();
  // True when the file exists (the real table parses it).
  bool Load(const TString& name);
  bool ParseXml(const TString& name);
};

class TFontManager {
 public:
  virtual ~TFontManager() = default;
  void ScanFontDirectory();
};

class TTextDrawContext {
 public:
  static TTextDrawContext* GetInstance() { return sInstance; }
  static void Create();
  static void Delete();

 private:
  static TTextDrawContext* sInstance;
};

class TTextEditService {
 public:
  static void Create();
  static void Delete();
  static bool Exists() { return sInstance != nullptr; }

 private:
  static TTextEditService* sInstance;
};

class TOlvexLib {
 public:
  static TOlvexLib* GetInstance() { return sInstance; }
  static void Delete();

 private:
  friend void CreateOlvexLib();
  static TOlvexLib* sInstance;
};
void CreateOlvexLib();

void InitImageFormats();
void ClearImageFormats();


}  // namespace VK50
