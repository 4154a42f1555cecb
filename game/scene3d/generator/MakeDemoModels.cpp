// Writes the demo game's generated 3D data into a game data folder (its one
// argument): "models/cube.p3d", the textured cube (CubeModel.h), its
// texture "models/cube.png" (four coloured quarters, so that a picture shows
// which way the cube faces) and the page picture "images/page.png" of the 3D
// scene's swinging page. Run by the build; answers 0 on success.
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/scene3d/CubeModel.h"
#include "game/scene3d/generator/DemoScene3D.h"

namespace {

bool WritePng(const std::filesystem::path& path, const std::vector<std::uint32_t>& argb, int width, int height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_BGRA;
  // Little-endian 0xAARRGGBB words are B, G, R, A bytes.
  const int ok = png_image_write_to_file(&image, path.c_str(), 0, argb.data(), width * 4, nullptr);
  if (!ok) std::fprintf(stderr, "make_demo_models: %s: %s\n", path.c_str(), image.message);
  return ok != 0;
}

std::vector<std::uint32_t> CubeTexture() {
  constexpr int kSize = demo_scene3d::kCubeTextureSize;
  std::vector<std::uint32_t> pixels(kSize * kSize);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const int quarter = (y < kSize / 2 ? 0 : 2) + (x < kSize / 2 ? 0 : 1);
      pixels[static_cast<std::size_t>(y * kSize + x)] = demo_scene3d::kCubeQuarters[quarter];
    }
  return pixels;
}

// A parchment page with a darker frame.
std::vector<std::uint32_t> PagePicture() {
  constexpr int kWidth = demo_scene3d::kPageWidth, kHeight = demo_scene3d::kPageHeight;
  std::vector<std::uint32_t> pixels(kWidth * kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const bool frame = x < 4 || y < 4 || x >= kWidth - 4 || y >= kHeight - 4;
      pixels[static_cast<std::size_t>(y * kWidth + x)] = frame ? demo_scene3d::kPageFrame : demo_scene3d::kPagePaper;
    }
  return pixels;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_demo_models <game data folder>\n");
    return 2;
  }
  const std::filesystem::path root(argv[1]);
  std::error_code error;
  std::filesystem::create_directories(root / "models", error);
  std::filesystem::create_directories(root / "images", error);
  const std::string bytes = CubeFileBytes("cube.png");
  std::ofstream model(root / "models" / "cube.p3d", std::ios::binary | std::ios::trunc);
  model.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  model.close();
  if (!model) {
    std::fprintf(stderr, "make_demo_models: cannot write %s\n", (root / "models" / "cube.p3d").c_str());
    return 1;
  }
  const bool ok = WritePng(root / "models" / "cube.png", CubeTexture(), demo_scene3d::kCubeTextureSize,
                           demo_scene3d::kCubeTextureSize) &&
                  WritePng(root / "images" / "page.png", PagePicture(), demo_scene3d::kPageWidth,
                           demo_scene3d::kPageHeight);
  return ok ? 0 : 1;
}
