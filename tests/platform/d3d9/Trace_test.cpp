// The call trace that tests of the renderer read.
#include <gtest/gtest.h>

#include "D3dTestSupport.h"

namespace {

using d3d9test::TraceCall;
using d3d9testing::TestDevice;

TEST(D3d9Trace, RecordsStateCallsAndDrawsInOrderWithTheirResults) {
  TestDevice device;
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
  // Nothing is recorded before the trace is on.
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  d3d9test::SetTraceEnabled(device.get(), true);

  const D3DMATRIX identity = d3d9testing::IdentityMatrix();
  const D3DVIEWPORT9 vp{0, 0, 8, 8, 0.0f, 1.0f};
  const RECT clip{-2, 0, 20, 8};
  const auto quad = d3d9testing::Quad(0, 0, 4, 4, 0xffffffffu);
  const std::uint16_t indices[] = {0, 1, 2};

  device->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_CULLMODE, 9);  // not a cull mode: refused, still recorded
  device->SetTexture(0, texture);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_MIRROR);
  device->SetTransform(D3DTS_WORLD, &identity);
  device->SetViewport(&vp);
  device->SetScissorRect(&clip);
  device->SetFVF(0x142);
  device->BeginScene();
  device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad.data(), sizeof quad[0]);
  device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 3, 1, indices, D3DFMT_INDEX16, quad.data(), sizeof quad[0]);
  device->EndScene();
  device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff000000u, 1.0f, 0);
  device->SetTexture(0, nullptr);
  device->Present(nullptr, nullptr, nullptr, nullptr);

  const std::vector<d3d9test::TraceEntry> trace = d3d9test::TakeTrace(device.get());
  std::vector<std::string> text;
  for (const auto& e : trace) text.push_back(e.text);
  const std::vector<std::string> expected = {
      "SetRenderState(D3DRS_BLENDOP, 1)",
      "SetRenderState(D3DRS_SRCBLEND, 5)",
      "SetRenderState(D3DRS_CULLMODE, 9)",
      "SetTexture(0, texture#" + std::to_string(trace[3].arg1) + ")",
      "SetTextureStageState(0, D3DTSS_COLOROP, 4)",
      "SetSamplerState(0, D3DSAMP_ADDRESSU, 2)",
      "SetTransform(D3DTS_WORLD)",
      "SetViewport(0, 0, 8, 8, 0, 1)",
      "SetScissorRect(-2, 0, 20, 8)",
      "SetFVF(0x00000142)",
      "BeginScene()",
      "DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, 24)",
      "DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 3, 1, 101, 24)",
      "EndScene()",
      "Clear(0, TARGET|ZBUFFER, 0xff000000, 1, 0)",
      "SetTexture(0, null)",
      "Present()",
  };
  EXPECT_EQ(text, expected);

  ASSERT_EQ(trace.size(), expected.size());
  EXPECT_EQ(trace[0].call, TraceCall::SetRenderState);
  EXPECT_EQ(trace[0].arg0, static_cast<DWORD>(D3DRS_BLENDOP));
  EXPECT_EQ(trace[0].arg1, static_cast<DWORD>(D3DBLENDOP_ADD));
  EXPECT_EQ(trace[2].result, D3DERR_INVALIDCALL);
  EXPECT_EQ(trace[11].call, TraceCall::DrawPrimitiveUP);
  EXPECT_EQ(trace[11].result, D3D_OK);

  // Taking the trace empties it; switching it off stops recording.
  EXPECT_TRUE(d3d9test::TakeTrace(device.get()).empty());
  d3d9test::SetTraceEnabled(device.get(), false);
  device->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_SUBTRACT);
  EXPECT_TRUE(d3d9test::TakeTraceText(device.get()).empty());
  texture->Release();
}

}  // namespace
