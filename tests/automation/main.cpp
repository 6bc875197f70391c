// The studio for tests driven through WebKitWebDriver: the same program, with automation allowed when the driver
// starts it with --automation. The shipped binary has no such switch.
#include <cstring>

#include "app/studio_app.h"

int main(int argc, char** argv) {
  bool automation = argc > 1 && std::strcmp(argv[1], "--automation") == 0;
  return kelm::app_main(automation);
}
