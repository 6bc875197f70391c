#include "app/studio_app.h"

// Kelm Studio takes no command-line arguments of its own.
int main() { return kelm::app_main(); }
