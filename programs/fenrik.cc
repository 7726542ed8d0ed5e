// fenrik: Go declarations for every schema in ./Protol.
#include "pipeline/host.h"
#include "to_go/go.h"

int main(int, char** argv) {
  pipeline::SystemHost host(argv[0]);
  to_go::PbToGoMain driver;
  bool ok = driver.Start("./Protol", host);
  return ok ? 0 : 1;
}
