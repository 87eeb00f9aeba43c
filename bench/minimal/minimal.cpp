// The smallest C++ program that links libstdc++: the floor a process start of korvanel or
// bax is measured against.
#include <cstdio>
#include <string>

int main() {
  const std::string greeting = "hello";
  std::printf("%s\n", greeting.c_str());
  return 0;
}
