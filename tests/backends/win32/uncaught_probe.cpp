// Throws without catching, so the test sees what the game's terminate handler says.

#include <stdexcept>

int main() {
  throw std::runtime_error("the probe's own words");
}
