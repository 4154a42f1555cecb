// Builds front-end windows from fuzzed data. The first byte chooses:
// - even: a credits window from a description table built value by value
//   from the input (window keys of any number, NaN and infinities included;
//   a "defaults" style; entries of every kind, of unknown kinds and of other
//   types, with labels, sizes, wrap widths, alignments and fonts of any
//   shape), stepped, asked for its visible items and drawn on the headless
//   device;
// - odd: an options dialog over fuzzed stored profile values ("soundlevel",
//   "musiclevel", "soundoff", "customcursor" of the current player), its
//   controls refreshed, its volumes saved and read back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include <lua.hpp>

#include "game_window_fuzz_support.h"
#include "quiet_log.h"
#include "render_fuzz_support.h"

#include "core/gui/TButton.h"
#include "core/gui/TModalWindow.h"
#include "core/gui/TSlider.h"
#include "core/gui/TWindowManager.h"
#include "core/gui/TWindowScript.h"
#include "core/render/TRenderView.h"
#include "core/render/TRenderer.h"
#include "core/text/TFontManager.h"
#include "core/text/TTextLayout.h"
#include "game/base/TSettings.h"
#include "game/ui/TCredits.h"
#include "game/ui/TOptions.h"

namespace {

const char kFont[] = "::/usr/share/fonts/truetype/dejavu/DejaVuSans";

struct TInput {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;

  std::uint8_t Byte() { return at < size ? data[at++] : 0; }
  std::int32_t Int() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | Byte();
    return static_cast<std::int32_t>(v);
  }
  // A number: small integers, the bits of a float, or an awkward value.
  double Number() {
    switch (Byte() % 6) {
      case 0: return static_cast<std::int8_t>(Byte());
      case 1: {
        const std::uint32_t bits = static_cast<std::uint32_t>(Int());
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
      }
      case 2: return Int();
      case 3: return 1e300 * (Byte() & 1 ? 1 : -1);
      case 4: return Byte() * 4.0;
      default: return 0.5 * Byte();
    }
  }
  std::string Text() {
    const std::size_t length = Byte() % 24;
    std::string text;
    for (std::size_t i = 0; i < length; ++i) text += static_cast<char>(Byte());
    return text;
  }
};

bool Start() {
  if (!render_fuzz::StartRendererWithText()) return false;
  game_window_fuzz::Screen();
  VK50::TWindowScript* script = VK50::TWindowManager::Get()->GetScript();
  script->RegisterWindowType("CreditsWindow", &CreditsWindow);
  script->RegisterWindowType("OptionsWindow", &OptionsWindow);
  RegisterCreditsBindings(script->GetState());
  TSettings::Set(new TSettings);
  return true;
}

lua_State* Lua() { return VK50::TWindowManager::Get()->GetScript()->GetState(); }

void SetNumber(lua_State* state, const char* key, double value) {
  lua_pushnumber(state, value);
  lua_setfield(state, -2, key);
}

// Any value for a key: a number, a string, a table, a boolean or nothing.
void PushAny(lua_State* state, TInput& in) {
  switch (in.Byte() % 5) {
    case 0: lua_pushnumber(state, in.Number()); break;
    case 1: {
      const std::string text = in.Text();
      lua_pushlstring(state, text.data(), text.size());
      break;
    }
    case 2: lua_newtable(state); break;
    case 3: lua_pushboolean(state, in.Byte() & 1); break;
    default: lua_pushnil(state); break;
  }
}

// A font array {name, size, colour, outline width, outline colour}, with
// entries of other types now and then.
void PushFont(lua_State* state, TInput& in) {
  lua_newtable(state);
  const char* names[] = {"", kFont, "fonts/missing.ttf", "__DEFAULT"};
  lua_pushstring(state, names[in.Byte() % 4]);
  lua_rawseti(state, -2, 1);
  lua_pushnumber(state, in.Number());
  lua_rawseti(state, -2, 2);
  for (int index : {3, 5}) {
    if (in.Byte() & 1) {
      lua_newtable(state);
      for (int i = 1; i <= 4; ++i) {
        lua_pushnumber(state, in.Number());
        lua_rawseti(state, -2, i);
      }
    } else {
      PushAny(state, in);
    }
    lua_rawseti(state, -2, index);
  }
  lua_pushnumber(state, in.Number());
  lua_rawseti(state, -2, 4);
}

void PushStyleKeys(lua_State* state, TInput& in) {
  if (in.Byte() & 1) SetNumber(state, "w", in.Number());
  if (in.Byte() & 1) SetNumber(state, "align", in.Number());
  if (in.Byte() & 1) {
    if (in.Byte() & 1) {
      PushFont(state, in);
    } else {
      PushAny(state, in);
    }
    lua_setfield(state, -2, "font");
  }
}

void PushEntry(lua_State* state, TInput& in) {
  const char* types[] = {"CreditsText", "CreditsImage", "CreditsPadding", "Unknown"};
  const std::uint8_t kind = in.Byte() % 6;
  if (kind >= 4) {
    PushAny(state, in);
    return;
  }
  lua_newtable(state);
  lua_pushstring(state, types[kind]);
  lua_setfield(state, -2, "type");
  std::string label = in.Text();
  if (in.Byte() & 1) label = "#" + label;
  lua_pushlstring(state, label.data(), label.size());
  lua_setfield(state, -2, "label");
  SetNumber(state, "h", in.Number());
  if (in.Byte() & 1) {
    lua_pushstring(state, in.Byte() & 1 ? "images/missing.png" : "");
    lua_setfield(state, -2, "image");
  }
  PushStyleKeys(state, in);
}

void FuzzCredits(TInput& in) {
  lua_State* state = Lua();
  const int top = lua_gettop(state);
  lua_newtable(state);
  lua_pushstring(state, "credits");
  lua_setfield(state, -2, "name");
  SetNumber(state, "w", in.Byte() * 4);
  SetNumber(state, "h", in.Byte() * 3);
  for (const char* key : {"padding", "speed", "startOffset", "waitTime"}) {
    if (in.Byte() & 1) SetNumber(state, key, in.Number());
  }
  lua_pushboolean(state, in.Byte() & 1);
  lua_setfield(state, -2, "paused");
  if (in.Byte() & 1) {
    lua_newtable(state);
    PushStyleKeys(state, in);
    lua_setfield(state, -2, "defaults");
  }
  lua_newtable(state);
  const int count = in.Byte() % 12;
  for (int i = 1; i <= count; ++i) {
    PushEntry(state, in);
    lua_rawseti(state, -2, i);
  }
  lua_setfield(state, -2, "items");
  lua_setglobal(state, "FuzzCredits");
  lua_settop(state, top);
  VK50::TWindowManager::Get()->GetScript()->RunString("MakeDialog { CreditsWindow(FuzzCredits) } FuzzCredits = nil");

  VK50::TScreen* screen = VK50::TWindowManager::Get()->GetScreen();
  if (TCredits* credits = TCredits::Cast(VK50::TWindow::FindChild(screen, "credits", -1))) {
    for (int i = 0; i < 3; ++i) credits->Update();
    (void)credits->GetVisibleItems();
    VK50::TRenderer* renderer = VK50::TRenderer::GetInstance();
    if (renderer->BeginDraw()) {
      credits->DrawTree();
      renderer->EndDraw();
    }
    VK50::TWindowManager::Get()->GetScript()->RunString("Credits_SetPaused('credits', true)");
    if (!credits->IsPaused()) std::abort();
  }
  screen->DeleteChildren();
}

void FuzzOptions(TInput& in) {
  TSettings* settings = TSettings::Get();
  if (settings->GetUserCount() == 0) settings->CreateNewUser("fuzz");
  for (const char* key : {"soundlevel", "musiclevel", "soundoff", "customcursor"}) {
    if (in.Byte() & 1) settings->SetPropertyInt(key, in.Int());
  }
  VK50::TWindowManager::Get()->GetScript()->RunString(
      "MakeDialog { OptionsWindow { name = 'options',"
      " Button { name = 'mutebox' }, Button { name = 'customcursor' }, Button { name = 'letterbox' },"
      " Slider { name = 'sfxlevelslider', w = 100, h = 10 }, Slider { name = 'musiclevelslider', w = 100, h = 10 } } }"
      " ApplyUserSettings() SaveVolumes()");
  VK50::TScreen* screen = VK50::TWindowManager::Get()->GetScreen();
  for (const char* key : {"soundlevel", "musiclevel"}) {
    const int stored = settings->GetPropertyIntDefault(key, 500);
    if (stored < 0 || stored > 1000) std::abort();  // a saved level is a slider's value
  }
  screen->DeleteChildren();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool started = Start();
  if (!started || size < 1 || size > 4096) return 0;
  TInput in{data + 1, size - 1};
  if (data[0] & 1) {
    FuzzOptions(in);
  } else {
    FuzzCredits(in);
  }
  VK50::TWindowManager::Get()->DestroyPendingWindows();
  return 0;
}
