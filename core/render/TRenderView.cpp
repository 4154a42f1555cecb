#include "core/render/TRenderView.h"

namespace VK50 {

namespace {
TRenderView sDefaultView;
TRenderView* sInstance = nullptr;
}  // namespace

TRenderView* TRenderView::GetInstance() { return sInstance ? sInstance : &sDefaultView; }

void TRenderView::SetInstance(TRenderView* view) { sInstance = view; }

}  // namespace VK50
