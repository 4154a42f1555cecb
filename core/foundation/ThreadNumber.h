// The calling thread's small number: 0 for the first thread that asks (the
// main thread asks first at start-up), then 1, 2, ... in order of first use.
// Texts record it to tell which thread made them.
#pragma once

namespace VK50 {

int CurrentThreadNumber();

}  // namespace VK50
