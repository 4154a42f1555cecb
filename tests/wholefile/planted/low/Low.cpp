// A whole file written by hand, which the check must name.
#include <fstream>

void Save() {
  std::ofstream out("save.txt");
  out << "x";
}
