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
// - TDx9View: the Direct3D 9 render view (host window creation "initialise
//   the render view"; the frame's CheckDevice; display modes' SetSize;
//   shutdown "delete the render view"). Until the renderer lands it clears
//   and presents through the Direct3D 9 layer directly.
// - TTextDrawContext: made by the display set-up, deleted by the teardown.
// - TTextEditService: the stateless service object of the text-edit widget
//   (host creation step 6, shutdown step 2).
// - TOlvexLib / CreateOlvexLib: the distributor stub (host creation's last
//   step, first deletion of the host shutdown).
// - InitImageFormats / ClearImageFormats: the JPEG-2000 library's format
//   table (initialisation step 1, teardown step 12).
// - TInkingEffect::FreeEdgeBuffers: teardown step 1.
// - SetNoFlipCenter: the texture quad option of "noflipcenter".
//
// Main thread only, like the steps they stand for.
#pragma once

#include <atomic>
#include <string>

#include "core/foundation/TString.h"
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

class TDx9View {
 public:
  // Made on first use.
  static TDx9View* GetInstance();
  static bool Exists() { return sInstance != nullptr; }
  static void DeleteInstance();
  ~TDx9View();

  // Direct3D and the device for the host window, back buffer 1024x768.
  // False when either cannot be made.
  bool Init(HWND hwnd);
  // Resets the device when the size changes.
  void SetSize(int width, int height);
  int GetWidth() const { return mWidth.load(std::memory_order_relaxed); }
  int GetHeight() const { return mHeight.load(std::memory_order_relaxed); }
  // Recovers a lost device and clears the whole back buffer to opaque black.
  void CheckDevice();
  void Present();

  // Test hook: the next Init fails.
  static void FailNextInit() { sFailNextInit = true; }

 private:
  TDx9View() = default;
  void Reset();
  static TDx9View* sInstance;
  static bool sFailNextInit;
  IDirect3D9* mD3d = nullptr;
  IDirect3DDevice9* mDevice = nullptr;
  D3DPRESENT_PARAMETERS mParams{};
  // Read by the loader thread through the platform information.
  std::atomic<int> mWidth{1024};
  std::atomic<int> mHeight{768};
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

class TInkingEffect {
 public:
  static void FreeEdgeBuffers();
};

void SetNoFlipCenter(bool on);

}  // namespace VK50
