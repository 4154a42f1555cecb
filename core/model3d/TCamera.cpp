#include "core/model3d/TCamera.h"

#include "core/model3d/ContainerNames.h"
#include "core/schema/ProtoConvert.h"
#include "core/schema/camera.pb.h"

namespace VK50 {

std::shared_ptr<TCameraImpl> TCameraImpl::CreateFromProto(const VkProtoBuf::Camera& message) {
  auto camera = std::make_shared<TCameraImpl>(TextOf(message.name()));
  // An absent transform stays the identity: the message default's rows are
  // all zero, which would show nothing.
  if (message.has_transform()) camera->SetTransform(ProtoToMat4(message.transform()));
  return camera;
}

void TCameraImpl::ToProto(VkProtoBuf::Camera& message) {
  message.set_name(GetName().Data(), GetName().ByteLength());
  Mat4ToProto(mTransform, message.mutable_transform());
}

}  // namespace VK50
