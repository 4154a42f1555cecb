// The texture tracker: told of every texture the draw path binds, meant to
// measure texture traffic against a "virtual VRAM" budget (the setting
// "virtualvram") for the renderer's statistics. The process-wide tracker is
// a TNullTextureTracker, which measures nothing, so every figure is 0;
// TTextureTracker itself is the measuring kind.
//
// Rules: main thread (the draw path).
#pragma once

#include <list>
#include <map>
#include <memory>
#include <utility>

namespace VK50 {

class TTexture;

class TTextureTracker {
 public:
  TTextureTracker() = default;
  virtual ~TTextureTracker() = default;
  TTextureTracker(const TTextureTracker&) = delete;
  TTextureTracker& operator=(const TTextureTracker&) = delete;

  virtual void BeginFrame();
  virtual void Use(const std::shared_ptr<TTexture>& texture);
  virtual int GetFrameBytes() const { return mFrameBytes; }
  virtual void Clear();

  int GetResidentBytes() const { return mResidentBytes; }

 private:
  using Entry = std::pair<std::weak_ptr<TTexture>, int>;
  std::list<Entry> mResidents;  // least recently used first
  std::map<std::weak_ptr<TTexture>, std::list<Entry>::iterator, std::owner_less<std::weak_ptr<TTexture>>> mIndex;
  int mResidentBytes = 0;
  int mCapacityBytes = 0;
  int mFrameBytes = 0;
};

class TNullTextureTracker : public TTextureTracker {
 public:
  void BeginFrame() override {}
  void Use(const std::shared_ptr<TTexture>&) override {}
  int GetFrameBytes() const override { return 0; }
  void Clear() override {}
};

TTextureTracker* GetTextureTracker();

}  // namespace VK50
