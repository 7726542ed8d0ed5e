// fenrik: Go declarations for every schema in ./Protol.
#include "pipeline/platform.h"
#include "to_go/go.h"

int main(int, char** argv) {
  pipeline::platform::KeepProgramName(argv[0]);
  to_go::PbToGoMain driver;
  bool ok = driver.Start("./Protol");
  return ok ? 0 : 1;
}
