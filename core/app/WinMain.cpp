// The engine's entry. Until the application shell is in place it announces the
// product and leaves.
#include <cstdio>

#include "platform/win32.h"
#include "product.h"

int WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  std::printf("%s %s\n", HM_PRODUCT_NAME, HM_PRODUCT_VERSION);
  return 0;
}
