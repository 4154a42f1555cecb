// A source in a subfolder of the checked folder, read with the folder.
unsigned Nested(double value) { return static_cast<unsigned>(value); }
