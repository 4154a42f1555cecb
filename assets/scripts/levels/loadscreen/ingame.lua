-- The in-game loading screen, built once at start-up with the loading screen
-- as the current window: the night's dark blue over the whole screen and a
-- line near the bottom. It stays hidden until something shows it.

Window
{
  name = "loadingbackdrop", x = 0, y = 0, w = kMax, h = kMax,
  Bitmap { name = "loadingpicture", image = "images/common/night.png", x = 0, y = 0, w = 1024, h = 768 },
  Text
  {
    name = "loadingline", label = "loading", x = kCenter, y = 680, w = 600, h = 40,
    font = { "fonts/default.ttf", 26, Color(250, 228, 168) },
    flags = kHAlignCenter + kVAlignCenter,
  },
}()
