// The renderer's implementation object: a wrapper that owns one display
// handler and forwards the facade's texture, render-target, fill and option
// calls to it. TRendererImpl is the Direct3D 9 instance of the wrapper.
//
// Rules: main thread; one instance lives with the renderer facade (the
// process-wide pointer is set by its constructor and cleared by its
// destructor).
#pragma once

#include <memory>

#include "core/foundation/TColor.h"
#include "core/foundation/TString.h"
#include "core/render/TDx9DisplayHandler.h"

namespace VK50 {

template <typename THandler>
class TRendererImplWrapper {
 public:
  TRendererImplWrapper() : mHandler(new THandler) {}
  virtual ~TRendererImplWrapper() { delete mHandler; }
  TRendererImplWrapper(const TRendererImplWrapper&) = delete;
  TRendererImplWrapper& operator=(const TRendererImplWrapper&) = delete;

  THandler* GetHandler() const { return mHandler; }
  void SetTexture(const std::shared_ptr<TTexture>& texture) { mHandler->SetTexture(texture); }
  bool BeginRenderTarget(const std::shared_ptr<TTexture>& texture) { return mHandler->BeginRenderTarget(texture); }
  void EndRenderTarget() { mHandler->EndRenderTarget(); }
  void FillRect(int left, int top, int right, int bottom, const TColor& color,
                const std::shared_ptr<TTexture>& texture) {
    mHandler->FillRect(left, top, right, bottom, color, texture);
  }
  void SetOption(const TString& name, const TString& value) { mHandler->SetOption(name.Data(), value.Data()); }
  TString GetOption(const TString& name) const { return TString(mHandler->GetOption(name.Data())); }

 private:
  THandler* mHandler;
};

class TRendererImpl : public TRendererImplWrapper<TDx9DisplayHandler> {
 public:
  TRendererImpl();
  ~TRendererImpl() override;
  // The live implementation, or null.
  static TRendererImpl* GetInstance();
};

}  // namespace VK50
