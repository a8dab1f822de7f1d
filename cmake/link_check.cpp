// The program that links one layer alone (see CMakeLists.txt): it only has to link.
int main() {
  return 0;
}
