// Cameras: a named transform stored in a 3D file. Containers hold the
// cameras of their file; a TProxyCamera (TProxy.h) stands for a camera of a
// container not loaded yet.
//
// Rules: held by shared pointers and made loaded; the transform changes only
// through SetTransform. A camera message without a transform gives the
// identity. Cameras built by the P3D reader are not registered with the
// asset manager.
#pragma once

#include <memory>

#include "core/foundation/TMat.h"
#include "core/foundation/TString.h"
#include "core/render/TAsset.h"

namespace VkProtoBuf {
class Camera;
}

namespace VK50 {

class TCamera : public TAsset {
 public:
  VK50_TYPE_IDENTITY(TCamera)

  TCamera() { SetLoadState(kLoaded); }
  explicit TCamera(const TString& name) : mName(name) { SetLoadState(kLoaded); }

  VK50_ASSET_KIND("TCamera", TAsset)

  virtual TMat4& GetTransform() = 0;
  virtual void SetTransform(const TMat4& transform) = 0;
  virtual void ToProto(VkProtoBuf::Camera& message) = 0;

  const TString& GetName() const { return mName; }

 private:
  TString mName;
};

class TCameraImpl : public TCamera {
 public:
  VK50_TYPE_IDENTITY(TCameraImpl)

  explicit TCameraImpl(const TString& name) : TCamera(name) {}

  static std::shared_ptr<TCameraImpl> CreateFromProto(const VkProtoBuf::Camera& message);

  const char* GetTypeName() const override { return "TCameraImpl"; }
  bool IsA(TTypeIdentity identity) const override { return identity == TypeIdentity() || TCamera::IsA(identity); }
  bool Process() override { return GetLoadState() == kLoaded; }
  TMat4& GetTransform() override { return mTransform; }
  void SetTransform(const TMat4& transform) override { mTransform = transform; }
  void ToProto(VkProtoBuf::Camera& message) override;

 private:
  TMat4 mTransform;
};

}  // namespace VK50
