// The program of the layer checks (src/CMakeLists.txt): it only has to link.
int main() {
  return 0;
}
