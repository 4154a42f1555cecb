/*
 * Holds one static seam record; a reset replaces it whole, and each call appends "name" or
 * "name(arg)".
 */
#include "game/items/ItemSeams.h"

TItemSeams& ItemSeams() {
  static TItemSeams seams;
  return seams;
}

void ResetItemSeams() { ItemSeams() = TItemSeams(); }

void RecordSeamCall(const char* name, const VK50::TString& arg) {
  std::string entry = name;
  if (arg.HasText()) entry += "(" + std::string(arg.Data()) + ")";
  ItemSeams().calls.push_back(std::move(entry));
}
