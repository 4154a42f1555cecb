// Small render targets and vertex helpers for the rasterizer tests.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/swr/swr.h"

namespace swrtest {

// The 24-byte coloured vertex and the 28-byte window-space vertex.
struct ColorVertex {
  float x, y, z;
  uint32_t color;
  float u, v;
};
struct RhwVertex {
  float x, y, z, rhw;
  uint32_t color;
  float u, v;
};
struct NormalVertex {
  float x, y, z, nx, ny, nz, u, v;
};

// Orthographic projection over left 0.5 .. width + 0.5, top 0.5 ..
// height + 0.5, depth 0..1: engine coordinates land texel centres on pixel
// centres.
inline swr::Matrix HalfPixelOrtho(float width, float height) {
  const float l = 0.5f, r = width + 0.5f, t = 0.5f, b = height + 0.5f;
  swr::Matrix m;
  m.m[0][0] = 2 / (r - l);
  m.m[1][1] = 2 / (t - b);
  m.m[2][2] = 1;
  m.m[3][0] = (l + r) / (l - r);
  m.m[3][1] = (t + b) / (b - t);
  m.m[3][2] = 0;
  return m;
}

// Left-handed perspective projection, depth 0 at zn and 1 at zf.
inline swr::Matrix Perspective(float xScale, float yScale, float zn, float zf) {
  swr::Matrix m;
  m.m[0][0] = xScale;
  m.m[1][1] = yScale;
  m.m[2][2] = zf / (zf - zn);
  m.m[2][3] = 1;
  m.m[3][2] = -zn * zf / (zf - zn);
  m.m[3][3] = 0;
  return m;
}

// A colour target (and depth target) of w x h with a padded pitch, the
// whole target as viewport, the engine's 2D state and the half-pixel ortho.
struct Canvas {
  int width, height, pitch;
  std::vector<uint32_t> pixels;
  std::vector<float> depth;
  // Mutable: reading the target flushes recorded draws first.
  mutable swr::Rasterizer r;

  Canvas(int w, int h, uint32_t fill = 0) : width(w), height(h), pitch(w + 3) {
    pixels.assign(static_cast<size_t>(pitch) * h, fill);
    depth.assign(static_cast<size_t>(pitch) * h, 1.0f);
    r.SetColorTarget({pixels.data(), w, h, pitch});
    r.SetDepthTarget({depth.data(), w, h, pitch});
    swr::RenderState& s = r.State();
    s.viewport = {0, 0, w, h, 0.0f, 1.0f};
    s.cull = swr::Cull::None;
    s.zEnable = false;
    s.zWrite = false;
    s.stage = {swr::StageOp::SelectArg1, swr::StageArg::Diffuse, swr::StageArg::Current,
               swr::StageOp::SelectArg1, swr::StageArg::Diffuse, swr::StageArg::Current};
    r.SetTransform(swr::TransformKind::Projection, HalfPixelOrtho(static_cast<float>(w), static_cast<float>(h)));
  }

  uint32_t At(int x, int y) const {
    r.Flush();
    return pixels[static_cast<size_t>(y) * pitch + x];
  }
  float DepthAt(int x, int y) const {
    r.Flush();
    return depth[static_cast<size_t>(y) * pitch + x];
  }

  void Modulate() {
    r.State().stage = {swr::StageOp::Modulate, swr::StageArg::Texture, swr::StageArg::Diffuse,
                       swr::StageOp::Modulate, swr::StageArg::Texture, swr::StageArg::Diffuse};
  }

  // Engine-space quad (x0, y0)-(x1, y1) as the two triangles a 2D batch
  // sends: corners 1, 2, 3, 1, 3, 4.
  void Quad(float x0, float y0, float x1, float y1, uint32_t color, float u0 = 0, float v0 = 0, float u1 = 1,
            float v1 = 1, float z = 0.1f) {
    ColorVertex c[4] = {{x0, y0, z, color, u0, v0}, {x1, y0, z, color, u1, v0}, {x1, y1, z, color, u1, v1},
                        {x0, y1, z, color, u0, v1}};
    ColorVertex list[6] = {c[0], c[1], c[2], c[0], c[2], c[3]};
    r.Draw(swr::Primitive::TriangleList, swr::VertexFormat::PosColorTex, list, sizeof(ColorVertex), 2);
  }

  // The same quad as a strip: it always takes the general triangle path.
  void QuadStrip(float x0, float y0, float x1, float y1, uint32_t color, float u0 = 0, float v0 = 0, float u1 = 1,
                 float v1 = 1) {
    ColorVertex s[4] = {{x0, y0, 0.1f, color, u0, v0}, {x1, y0, 0.1f, color, u1, v0},
                        {x0, y1, 0.1f, color, u0, v1}, {x1, y1, 0.1f, color, u1, v1}};
    r.Draw(swr::Primitive::TriangleStrip, swr::VertexFormat::PosColorTex, s, sizeof(ColorVertex), 2);
  }

  // Writes the target as a PPM next to the test binary (for a person to look
  // at when a picture test fails) and returns its name.
  std::string Dump(const std::string& name) const {
    std::string file = name + ".ppm";
    if (FILE* f = std::fopen(file.c_str(), "wb")) {
      std::fprintf(f, "P6 %d %d 255\n", width, height);
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
          uint32_t p = At(x, y);
          unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8),
                                  static_cast<unsigned char>(p)};
          std::fwrite(rgb, 1, 3, f);
        }
      std::fclose(f);
    }
    return file;
  }
};

// Counting blend: every covered pixel adds the source (ONE / ONE).
inline void CountingBlend(swr::RenderState& s) {
  s.alphaBlend = true;
  s.srcBlend = swr::Blend::One;
  s.dstBlend = swr::Blend::One;
  s.blendOp = swr::BlendOp::Add;
}

}  // namespace swrtest
