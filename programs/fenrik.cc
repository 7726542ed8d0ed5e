// fenrik: Go declarations for every schema in ./Protol.
#include "pipeline/console.h"
#include "to_go/go.h"

int main() {
  to_go::PbToGoMain driver;
  bool ok = driver.Start("./Protol");
  pipeline::Out().Flush();
  return ok ? 0 : 1;
}
