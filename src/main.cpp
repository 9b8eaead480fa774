// Korvel's desktop program: the whole start-up is in run().
#include "startup.hpp"

int main() {
  return korvel::host::run();
}
