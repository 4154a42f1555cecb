// The calling thread's small number from the thread registry: 0 for the main
// thread (it registers first at start-up), then 1, 2, ... in order of first
// use. Texts record it to tell which thread made them. Any thread.
#pragma once

namespace VK50 {

int CurrentThreadNumber();

}  // namespace VK50
